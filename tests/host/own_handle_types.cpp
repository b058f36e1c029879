// A port that declares the Windows handle types itself, as its own windows.h
// would, and tells IOrvane.h so: the header must then bring no handle types
// of its own, which would clash with these.
typedef void* HANDLE;
typedef HANDLE HWND;
typedef HANDLE HINSTANCE;
typedef HINSTANCE HMODULE;
#define ORVANE_OWN_HANDLE_TYPES
#include <IOrvane.h>

#include <stdio.h>

int main()
{
    IOrvane* engine = CreateOrvane();
    if (engine == nullptr)
        return 1;
    // The slots that take the port's handle types, and a volume read back.
    // No device yet, so the play fails.
    HMODULE module = nullptr;
    bool (IOrvane::*initialize)(HWND) = &IOrvane::Initialize;
    const bool ok = initialize != nullptr && !engine->PlayEffectResource(module, "CLICK", nullptr, false) &&
                    engine->SetEffectVolume(-600) && engine->GetEffectVolume() == -600;
    engine->Release();
    printf("own handle types: %s\n", ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
