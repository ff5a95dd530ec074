// The runtime's threads: cooperative, on the GUI thread, each on a stack of
// its own of the size asked for. A thread runs only when the runtime resumes
// it (App::ProcessEvents, and so the event loop) and gives the GUI thread back
// only at an explicit yield: Yield, Sleep, or leaving its Run event. So code
// inside a thread sees no other thread change anything between two yields.
//
// An exception that leaves a thread's Run reaches the App's
// UnhandledException method (its text as the argument); the thread ends.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace gui {

class Thread {
  public:
    enum State : int32_t { Running = 0, Waiting = 1, Suspended = 2, Sleeping = 3, NotRunning = 4 };

    Thread();
    // Ending a thread that is still inside its Run unwinds its stack.
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Bytes of stack; set before Run (the application asks for 2 MB and
    // 32 MB). 0 takes the runtime's default of 512 KB.
    int32_t StackSize = 0;
    // The body, when a subclass does not override RunEvent.
    std::function<void(Thread&)> OnRun;

    // Makes the thread ready; it starts the next time threads are resumed.
    // Running a thread that has not ended does nothing.
    void Run();
    // Ends the thread: from inside, at once; from outside, its stack unwinds.
    void Kill();
    State CurrentState() const { return state_; }

    // The thread running now, or null on the GUI thread's own stack.
    static Thread* Current();
    // Gives the GUI thread back; the thread goes on at the next resumption.
    // On the GUI thread's own stack it runs the ready threads once instead.
    static void Yield();
    // Yields until `ms` milliseconds of the runtime's clock have passed.
    void Sleep(int64_t ms);

    // Resumes every ready thread once; answers how many ran.
    static int ResumeReady();

    // The coroutine's state; opaque outside the runtime.
    struct Impl;

  protected:
    virtual void RunEvent();

  private:
    std::unique_ptr<Impl> impl_;
    State state_ = NotRunning;
    int64_t wake_at_ = 0;
};

}  // namespace gui
