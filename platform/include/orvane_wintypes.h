// The Windows handle types that Orvane's installed headers name, for hosts on
// systems without Windows. It declares only these: no BOOL, BYTE or DWORD
// and no calls, so it sits beside other headers that define Windows-named
// types of their own (X11's Xmd.h makes BOOL and BYTE unsigned char).
#ifndef ORVANE_WINTYPES_H
#define ORVANE_WINTYPES_H

struct HWND__;
typedef struct HWND__* HWND;
struct HINSTANCE__;
typedef struct HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;

#endif
