// Orvane's interface: the one header a host includes.
//
// CreateOrvane returns a new engine. Call Initialize with one of your
// windows, then play, stop, query and set volumes in any order, and end the
// engine with Release. Strings are NUL-terminated 8-bit ANSI text, read and
// never kept. Volumes are hundredths of a decibel: 0 is full volume, negative
// values are quieter; both start at -10. The device takes -10000 (silence)
// to 0: a volume outside that range is kept and read back as given, and
// played as the nearest end of the range.
//
// A sound is cached under a key of at most 259 bytes: "DSF_" and the path for
// a file, so a path may be at most 255 bytes; "DSH_", the module handle in
// decimal, "_", the name, "_" and the type for a resource. A longer name is
// not loaded (the play returns false).
#ifndef ORVANE_IORVANE_H
#define ORVANE_IORVANE_H

// This header's version, which is the library's.
#define ORVANE_VERSION_MAJOR 0
#define ORVANE_VERSION_MINOR 3
#define ORVANE_VERSION_PATCH 0

// HWND and HMODULE: the platform's own on Windows; elsewhere the handle
// types of the one small header installed beside this one. A port that
// declares HWND and HMODULE itself (a windows.h of its own, say) defines
// ORVANE_OWN_HANDLE_TYPES before including this header, which then includes
// neither.
#ifdef _WIN32
#include <windows.h>
#elif !defined(ORVANE_OWN_HANDLE_TYPES)
#include <orvane_wintypes.h>
#endif

// The factory's calling convention on Windows whatever the host's default
// (-mrtd, /Gz): the DLL exports it as plain cdecl CreateOrvane.
#ifdef _WIN32
#define ORVANE_CALL __cdecl
#else
#define ORVANE_CALL
#endif

// g++ for Windows gives a virtual destructor two slots, on 32-bit and on
// 64-bit Windows alike, where hosts built with the platform's own compiler
// expect one scalar deleting destructor taking a flags word. There, slot 13
// is declared as that. Compilers of the platform's ABI (_MSC_VER, clang
// targeting *-windows-msvc included) lay out the virtual destructor so.
#if defined(_WIN32) && defined(__GNUC__) && !defined(_MSC_VER) && (defined(__i386__) || defined(__x86_64__))
#define ORVANE_DELETING_DESTRUCTOR_SLOT 1
#endif

// The order of these operations is the library's binary interface.
class IOrvane {
public:
    // Releases every buffer, cached sound and the device, and deletes the
    // engine. The pointer is invalid afterwards.
    virtual void Release() = 0;
    // Creates the sound device for the window. False when there is none or
    // it refuses the window; may be retried. Called again on an engine that
    // has its device, it keeps that device and what plays on it, and gives
    // it the new window (false, and the device as it was, when refused).
    virtual bool Initialize(HWND window) = 0;
    // Stops every effect channel. Always true.
    virtual bool StopAllEffects() = 0;
    // Plays resource name of type type ("WAVE" when null or empty) from
    // module as an effect. False without a device, with an empty name, or
    // when the sound cannot be loaded; true once it is loaded.
    virtual bool PlayEffectResource(HMODULE module, const char* name, const char* type, bool loop) = 0;
    // Plays the file as an effect; results as PlayEffectResource.
    virtual bool PlayEffectFile(const char* path, bool loop) = 0;
    // Stops the background sound. True when nothing was playing.
    virtual bool StopBackground() = 0;
    // Plays the resource as the background, replacing the one before.
    virtual bool PlayBackgroundResource(HMODULE module, const char* name, const char* type, bool loop) = 0;
    // Plays the file as the background, replacing the one before.
    virtual bool PlayBackgroundFile(const char* path, bool loop) = 0;
    // True while a background sound plays.
    virtual bool IsBackgroundPlaying() = 0;
    // Sets the volume of effects, playing and later ones. Always true.
    virtual bool SetEffectVolume(int volume) = 0;
    virtual int GetEffectVolume() = 0;
    // Sets the volume of the background, playing and later. Always true.
    virtual bool SetBackgroundVolume(int volume) = 0;
    virtual int GetBackgroundVolume() = 0;
#ifdef ORVANE_DELETING_DESTRUCTOR_SLOT
    // Destroys the engine, frees it when bit 0 of flags is set, and returns
    // its address. Hosts end an engine with Release, not with this.
    virtual void* DeletingDestructor(unsigned int flags) = 0;

protected:
    ~IOrvane() {}
#else
    virtual ~IOrvane() {}
#endif
};

// Returns a new engine, or null when out of memory.
extern "C" IOrvane* ORVANE_CALL CreateOrvane(void);

#endif
