// quillox: the formatter's settings window. With one file on the command
// line it formats that file first and, when EndToExit is set and nothing
// was reported, ends without showing a window.
#include "formatter/app.h"

int main(int argc, char** argv) { return quillox::RunFormatter(argc, argv); }
