// Cooperative threads as stackful coroutines (Boost.Context fibers).
//
// Every switch between the GUI thread's stack and a thread's stack goes
// through ToThread and ToGui, which also tell the address sanitizer which
// stack is current. A thread is ended, also from outside, by resuming it with
// its kill flag set: it unwinds from its own yield point on its own stack.
#include "gui/thread.h"

#include <algorithm>
#include <boost/context/fiber.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>
#include <vector>

#include "gui/runtime.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define TVGUI_ASAN_FIBERS 1
#endif

namespace gui {

namespace ctx = boost::context;

namespace {
std::vector<Thread*> g_threads;  // every live thread, in creation order
Thread* g_current = nullptr;

// Thrown inside a thread to end it; never leaves the thread.
struct KillSignal {};

constexpr int32_t kDefaultStack = 512 * 1024;
}  // namespace

struct Thread::Impl {
    ctx::fiber fiber;  // the thread's own context while it is suspended
    ctx::fiber back;   // the GUI thread's context while the thread runs
    bool kill = false;
    bool started = false;
    std::string fault;  // an exception's text, delivered after switching back
    bool faulted = false;
    // Stack bounds for the sanitizer.
    const void* stack_bottom = nullptr;
    size_t stack_size = 0;
    const void* gui_bottom = nullptr;
    size_t gui_size = 0;
    void* gui_fake = nullptr;
    void* thread_fake = nullptr;

    void ToThread() {
#ifdef TVGUI_ASAN_FIBERS
        __sanitizer_start_switch_fiber(&gui_fake, stack_bottom, stack_size);
#endif
        fiber = std::move(fiber).resume();
#ifdef TVGUI_ASAN_FIBERS
        __sanitizer_finish_switch_fiber(gui_fake, nullptr, nullptr);
#endif
    }
    void ToGui() {
#ifdef TVGUI_ASAN_FIBERS
        __sanitizer_start_switch_fiber(&thread_fake, gui_bottom, gui_size);
#endif
        back = std::move(back).resume();
        Arrived();
    }
    // First thing on the thread's stack after every switch to it.
    void Arrived() {
#ifdef TVGUI_ASAN_FIBERS
        __sanitizer_finish_switch_fiber(thread_fake, &gui_bottom, &gui_size);
#endif
    }
    // Last thing on the thread's stack before it ends.
    void Leaving() {
#ifdef TVGUI_ASAN_FIBERS
        __sanitizer_start_switch_fiber(nullptr, gui_bottom, gui_size);
#endif
    }
};

namespace {
// The protected stack of the size asked for, remembering its bounds.
struct RecordingStack {
    ctx::protected_fixedsize_stack inner;
    Thread::Impl* impl;
    ctx::stack_context allocate() {
        ctx::stack_context sc = inner.allocate();
        impl->stack_bottom = static_cast<char*>(sc.sp) - sc.size;
        impl->stack_size = sc.size;
        return sc;
    }
    void deallocate(ctx::stack_context& sc) noexcept { inner.deallocate(sc); }
};
}  // namespace

Thread::Thread() : impl_(std::make_unique<Impl>()) { g_threads.push_back(this); }

Thread::~Thread() {
    if (g_current != this) Kill();
    std::erase(g_threads, this);
}

Thread* Thread::Current() { return g_current; }

void Thread::RunEvent() {
    if (OnRun) OnRun(*this);
}

void Thread::Run() {
    if (state_ != NotRunning) return;
    impl_->kill = false;
    impl_->started = false;
    const size_t stack = StackSize > 0 ? static_cast<size_t>(StackSize) : kDefaultStack;
    Impl* impl = impl_.get();
    impl_->fiber = ctx::fiber(std::allocator_arg, RecordingStack{ctx::protected_fixedsize_stack(stack), impl},
                              [this, impl](ctx::fiber&& back) {
                                  impl->Arrived();
                                  impl->back = std::move(back);
                                  impl->started = true;
                                  try {
                                      if (!impl->kill) RunEvent();
                                  } catch (const KillSignal&) {
                                  } catch (const std::exception& e) {
                                      impl->faulted = true;
                                      impl->fault = e.what();
                                  } catch (...) {
                                      impl->faulted = true;
                                      impl->fault = "unknown exception";
                                  }
                                  state_ = NotRunning;
                                  impl->Leaving();
                                  return std::move(impl->back);
                              });
    state_ = Waiting;
}

void Thread::Kill() {
    if (state_ == NotRunning && !impl_->fiber) return;
    if (g_current == this) throw KillSignal{};
    if (g_current) return;  // one thread cannot switch into another
    impl_->kill = true;
    // Resume it so that it unwinds on its own stack from where it yielded.
    Thread* was = g_current;
    g_current = this;
    while (impl_->fiber) impl_->ToThread();
    g_current = was;
    state_ = NotRunning;
    impl_->faulted = false;
}

void Thread::Yield() {
    Thread* self = g_current;
    if (!self) {
        ResumeReady();
        return;
    }
    self->state_ = Waiting;
    self->impl_->ToGui();
    self->state_ = Running;
    if (self->impl_->kill) throw KillSignal{};
}

void Thread::Sleep(int64_t ms) {
    if (g_current != this) return;
    App* app = App::Current();
    wake_at_ = (app ? app->Now() : 0) + ms;
    do {
        state_ = Sleeping;
        impl_->ToGui();
        if (impl_->kill) throw KillSignal{};
    } while (app && app->Now() < wake_at_);
    state_ = Running;
}

int Thread::ResumeReady() {
    if (g_current) return 0;  // only the GUI thread's own stack resumes threads
    App* app = App::Current();
    const int64_t now = app ? app->Now() : 0;
    std::vector<Thread*> ready;
    for (Thread* t : g_threads)
        if (t->state_ == Waiting || (t->state_ == Sleeping && now >= t->wake_at_)) ready.push_back(t);
    int ran = 0;
    for (Thread* t : ready) {
        // A thread may have ended or been destroyed by one resumed before it.
        if (std::find(g_threads.begin(), g_threads.end(), t) == g_threads.end() || !t->impl_->fiber) continue;
        t->state_ = Running;
        g_current = t;
        t->impl_->ToThread();
        g_current = nullptr;
        ++ran;
        if (t->impl_->faulted) {
            t->impl_->faulted = false;
            if (app) app->RaiseUnhandledException(t->impl_->fault);
        }
    }
    return ran;
}

}  // namespace gui
