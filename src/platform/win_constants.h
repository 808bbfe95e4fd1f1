// Windows names for the numbers the installer's code speaks in: error codes,
// message numbers, flags. On Windows they come from <windows.h>; this build
// defines the ones it uses, with the same values.
#pragma once

#include <cstdint>

using DWORD = std::uint32_t;
using UINT = unsigned int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using HRESULT = std::int32_t;

// Error codes (GetLastError).
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_FUNCTION = 1;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
// There are two distinct codes for lack of memory, 8 and 14, and a check for one does not match
// the other.
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_DATA = 13;
constexpr DWORD ERROR_OUTOFMEMORY = 14;
constexpr DWORD ERROR_NOT_SAME_DEVICE = 17;
constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_READ_FAULT = 30;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_LOCK_VIOLATION = 33;
constexpr DWORD ERROR_HANDLE_EOF = 38;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_BROKEN_PIPE = 109;
constexpr DWORD ERROR_BUFFER_OVERFLOW = 111;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr DWORD ERROR_BUSY = 170;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_BAD_EXE_FORMAT = 193;
constexpr DWORD ERROR_FILE_TOO_LARGE = 223;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_MORE_DATA = 234;
// WAIT_TIMEOUT (258) is what a timed wait returns when its time runs out. It is a different number
// from ERROR_TIMEOUT (1460), so a check must name the code the call actually gives.
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD ERROR_DIRECTORY = 267;
constexpr DWORD ERROR_NOT_FOUND = 1168;
constexpr DWORD ERROR_CANCELLED = 1223;
constexpr DWORD ERROR_TIMEOUT = 1460;
// The codes from 12002 on lie in the 12000 range of Windows internet (WinINet) errors, and the
// HTTP response code 12152 belongs to the same range.
constexpr DWORD ERROR_INTERNET_TIMEOUT = 12002;
constexpr DWORD ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
constexpr DWORD ERROR_INTERNET_OPERATION_CANCELLED = 12017;
constexpr DWORD ERROR_INTERNET_CANNOT_CONNECT = 12029;
constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = 12030;
constexpr DWORD ERROR_INTERNET_CONNECTION_RESET = 12031;
constexpr DWORD ERROR_INTERNET_SECURITY_CHANNEL_ERROR = 12157;
constexpr DWORD ERROR_INTERNET_INVALID_CA = 12045;
constexpr DWORD ERROR_INTERNET_SEC_CERT_CN_INVALID = 12038;
constexpr DWORD ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;

// An HRESULT signals success with zero or a positive value and failure with a negative one. E_FAIL
// is written as its unsigned bit pattern and then cast, so it is negative as an int32_t.
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);

// Wait results.
constexpr DWORD WAIT_OBJECT_0 = 0;
// WAIT_FAILED and INFINITE share the value 0xFFFFFFFF: one is a wait result and the other a
// timeout argument, so they cannot be told apart by value alone.
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
constexpr DWORD INFINITE = 0xFFFFFFFFu;

// A window's handle: the platform's message window of the toolkit window.
using HWND = std::uint64_t;
using LONG = std::int32_t;

// Every member starts at zero, so RECT{}, POINT{} and SIZE{} are all-zero; the fields are signed
// 32-bit, as LONG is.
struct RECT {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
};
struct POINT {
  LONG x = 0;
  LONG y = 0;
};
struct SIZE {
  LONG cx = 0;
  LONG cy = 0;
};

// Window messages.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_COPYDATA = 0x004A;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_MOUSELEAVE = 0x02A3;
// The program's own messages are numbered from WM_USER upward as WM_USER + n, which keeps them
// clear of the system messages below it.
constexpr UINT WM_USER = 0x0400;

// Virtual keys (wParam of WM_KEYDOWN).
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_ESCAPE = 0x1B;

// WM_SIZE kinds (wParam).
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// WM_SYSCOMMAND commands (wParam).
constexpr WPARAM SC_MINIMIZE = 0xF020;
// On Windows the low four bits of a WM_SYSCOMMAND wParam are used by the system, so a test masks
// them with wParam & 0xFFF0 before comparing.
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_RESTORE = 0xF120;

// Show commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// Window styles.
constexpr UINT WS_OVERLAPPED = 0x00000000u;
constexpr UINT WS_POPUP = 0x80000000u;
constexpr UINT WS_CHILD = 0x40000000u;
constexpr UINT WS_MINIMIZE = 0x20000000u;
constexpr UINT WS_VISIBLE = 0x10000000u;
constexpr UINT WS_CLIPSIBLINGS = 0x04000000u;
constexpr UINT WS_CLIPCHILDREN = 0x02000000u;
constexpr UINT WS_MAXIMIZE = 0x01000000u;
constexpr UINT WS_BORDER = 0x00800000u;
// WS_CAPTION contains WS_BORDER's bit (0x00800000) plus one more, so a test for it must compare
// all of its bits: (style & WS_CAPTION) == WS_CAPTION.
constexpr UINT WS_CAPTION = 0x00C00000u;
constexpr UINT WS_SYSMENU = 0x00080000u;
constexpr UINT WS_THICKFRAME = 0x00040000u;
constexpr UINT WS_MINIMIZEBOX = 0x00020000u;
constexpr UINT WS_MAXIMIZEBOX = 0x00010000u;
// WS_OVERLAPPEDWINDOW is the OR of WS_CAPTION, WS_SYSMENU, WS_THICKFRAME, WS_MINIMIZEBOX and
// WS_MAXIMIZEBOX: 0x00C00000 | 0x00080000 | 0x00040000 | 0x00020000 | 0x00010000 = 0x00CF0000.
constexpr UINT WS_OVERLAPPEDWINDOW = 0x00CF0000u;
constexpr UINT UI_WNDSTYLE_FRAME = WS_VISIBLE | WS_OVERLAPPEDWINDOW;
// The dialog style is a visible popup with a system menu that clips its siblings and children, and
// it carries none of the caption or frame bits of the frame style above.
constexpr UINT UI_WNDSTYLE_DIALOG = WS_VISIBLE | WS_POPUP | WS_SYSMENU | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

// Extended window styles.
constexpr UINT WS_EX_TOPMOST = 0x00000008u;
constexpr UINT WS_EX_TRANSPARENT = 0x00000020u;
constexpr UINT WS_EX_TOOLWINDOW = 0x00000080u;
constexpr UINT WS_EX_WINDOWEDGE = 0x00000100u;
constexpr UINT WS_EX_LAYERED = 0x00080000u;
constexpr UINT WS_EX_NOACTIVATE = 0x08000000u;

// Window class styles.
constexpr UINT CS_VREDRAW = 0x0001u;
constexpr UINT CS_HREDRAW = 0x0002u;
constexpr UINT CS_DBLCLKS = 0x0008u;
constexpr UINT CS_SAVEBITS = 0x0800u;

// SetWindowPos flags and places in the stacking order.
constexpr UINT SWP_NOSIZE = 0x0001u;
constexpr UINT SWP_NOMOVE = 0x0002u;
constexpr UINT SWP_NOZORDER = 0x0004u;
constexpr UINT SWP_NOREDRAW = 0x0008u;
constexpr UINT SWP_NOACTIVATE = 0x0010u;
constexpr UINT SWP_SHOWWINDOW = 0x0040u;
constexpr UINT SWP_HIDEWINDOW = 0x0080u;
// HWND_TOP is 0, the same value as no window; passed as the insert-after argument it puts the
// window at the top of the stacking order, and it is ignored when SWP_NOZORDER is given.
constexpr HWND HWND_TOP = 0;

// Dialog results (close codes).
constexpr UINT IDOK = 1;
constexpr UINT IDCANCEL = 2;

// MoveFileEx flags.
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
// MoveFileEx flags are bits: MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED (3) lets the move
// replace an existing target and copy across volumes.
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;

// Code pages.
constexpr UINT CP_ACP = 0;
// CP_ACP selects the system's ANSI code page, and CP_UTF8 (65001) selects UTF-8.
constexpr UINT CP_UTF8 = 65001;

// Registry access masks.
constexpr DWORD KEY_QUERY_VALUE = 0x0001;
constexpr DWORD KEY_SET_VALUE = 0x0002;
constexpr DWORD KEY_CREATE_SUB_KEY = 0x0004;
// KEY_WOW64_64KEY is ORed into an access mask to select the 64-bit view of the registry.
constexpr DWORD KEY_WOW64_64KEY = 0x0100;
// KEY_READ (0x20019) contains KEY_QUERY_VALUE's bit, KEY_WRITE (0x20006) contains KEY_SET_VALUE |
// KEY_CREATE_SUB_KEY (0x6), and KEY_ALL_ACCESS (0xF003F) contains all of these. A mask check
// therefore tests the bits it needs rather than testing for equality.
constexpr DWORD KEY_READ = 0x20019;
constexpr DWORD KEY_WRITE = 0x20006;
constexpr DWORD KEY_ALL_ACCESS = 0xF003F;

// Registry roots.
using HKEY = std::uintptr_t;
// The roots are the fixed handle values Windows predefines above 0x80000000, and HKEY is
// pointer-sized, so they fit unchanged.
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;

// Process exit code of a process that is still running.
constexpr DWORD STILL_ACTIVE = 259;
