/*
 * Entry point: initialises OLE and the common control classes, runs the program over the Win32
 * front end and returns its status.
 */
#include <windows.h>

#include <commctrl.h>
#include <ole2.h>

#include "app/win32/front_end.h"
#include "desktop/program.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // The web panel's browser control lives in a single-threaded apartment.
    if (FAILED(OleInitialize(nullptr))) return 1;
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_STANDARD_CLASSES | ICC_BAR_CLASSES |
                                            ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS |
                                            ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    int status = 0;
    {
        sscplan::Win32FrontEnd frontEnd;
        sscplan::Program program(frontEnd, sscplan::fixedEndpoints());
        status = program.run();
    }
    OleUninitialize();
    return status;
}
