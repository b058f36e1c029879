// A stand-in for the C runtime's startup that cl and clang-cl link by default
// (libcmt.lib, msvcrt.lib and their debug ones), for the guide's MSVC-style
// builds: there is no SDK or C runtime here. It calls main() without
// arguments and exits with its result, and gives the /GS cookie's symbols;
// puts comes from the system's msvcrt.dll.
#include <windows.h>

#pragma comment(lib, "kernel32")
#pragma comment(lib, "msvcrt")

extern "C" {

int main();

#ifdef _WIN64
unsigned long long __security_cookie = 0x00002B992DDFA232ull;
void __security_check_cookie(unsigned long long) {}
#else
unsigned int __security_cookie = 0xBB40E64Eu;
void __fastcall __security_check_cookie(unsigned int) {}
#endif
int _fltused = 0;

void mainCRTStartup()
{
    ExitProcess(UINT(main()));
}

}
