// A 32-bit host compiled with -mrtd, whose functions are stdcall unless
// declared otherwise: it links the DLL's CreateOrvane only when the header
// declares the factory cdecl, and calls a few slots through the table.
// Nothing of the C++ library: its compiled parts are not stdcall.
#include <IOrvane.h>
#include <stdio.h>

int __cdecl main()
{
    IOrvane* engine = CreateOrvane();
    if (engine == NULL) {
        printf("FAILED: CreateOrvane gave null\n");
        return 1;
    }
    int failed = 0;
    if (!engine->Initialize(GetDesktopWindow())) {
        printf("FAILED: Initialize\n");
        ++failed;
    }
    if (!engine->SetEffectVolume(-20000) || engine->GetEffectVolume() != -20000 || engine->GetBackgroundVolume() != -10) {
        printf("FAILED: volumes read back\n");
        ++failed;
    }
    if (engine->PlayEffectFile("", false)) {
        printf("FAILED: an empty name was played\n");
        ++failed;
    }
    engine->Release();
    printf("stdcall host: %s\n", failed == 0 ? "ok" : "failed");
    return failed;
}
