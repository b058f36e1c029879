// Orvane's example host: plays CLICK, the WAVE resource play_click.rc
// compiles into this program, waits while it sounds, and ends the engine.
#include <windows.h>
#include <IOrvane.h>
#include <stdio.h>

int main()
{
    IOrvane* engine = CreateOrvane();  // null when out of memory
    if (engine == NULL) {
        puts("no engine: out of memory");
        return 1;
    }
    // The device's cooperative level is set for a window of the program's;
    // a console program has the console's, or the desktop's.
    HWND window = GetConsoleWindow();
    if (window == NULL)
        window = GetDesktopWindow();
    int status = 0;
    if (!engine->Initialize(window)) {
        puts("no sound device");
        status = 2;
    } else if (!engine->PlayEffectResource(GetModuleHandleA(NULL), "CLICK", NULL, false)) {  // type "WAVE"
        puts("the CLICK resource did not load");
        status = 3;
    } else {
        puts("played CLICK");
        Sleep(300);  // the click lasts 0.15 s; ending the engine silences it
    }
    engine->Release();  // frees the engine and everything it holds
    return status;
}
