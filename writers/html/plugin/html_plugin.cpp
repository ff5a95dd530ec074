// The web-page writer plug-in: the frame's entry calls this.
#include "frame/document.h"
#include "html/HtmlFilter.h"

long c_cofifdata::write_filter() { return html_write_filter(this); }
