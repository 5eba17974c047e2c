// Starting programs. A process started here runs apart from this one: in a
// session of its own, its standard input from /dev/null, its standard output
// and error this process's, none of this process's other descriptors, every
// signal at its default and none blocked. Nobody waits for it and it leaves
// no zombie; it goes on when this process ends.
#pragma once

#include "platform/winapi/types.h"

struct STARTUPINFOA {
    DWORD cb = 0;
    LPSTR lpReserved = nullptr;
    LPSTR lpDesktop = nullptr;
    LPSTR lpTitle = nullptr;
    DWORD dwX = 0;
    DWORD dwY = 0;
    DWORD dwXSize = 0;
    DWORD dwYSize = 0;
    DWORD dwXCountChars = 0;
    DWORD dwYCountChars = 0;
    DWORD dwFillAttribute = 0;
    DWORD dwFlags = 0;
    WORD wShowWindow = 0;
    WORD cbReserved2 = 0;
    LPBYTE lpReserved2 = nullptr;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};
using LPSTARTUPINFOA = STARTUPINFOA*;
using STARTUPINFO = STARTUPINFOA;

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId = 0;
    DWORD dwThreadId = 0;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

#define DETACHED_PROCESS 0x00000008
#define CREATE_NEW_PROCESS_GROUP 0x00000200
#define CREATE_NO_WINDOW 0x08000000

// Starts the program of a command line. With no lpApplicationName, the
// command line is split into words as a desktop entry's Exec key is: words
// are separated by blanks; double quotes hold a word together, and inside
// them a backslash makes the next ", `, $ or \ a plain character. A ~ or ~/
// at the start of an unquoted word is the home folder. Nothing else is
// expanded: no variables, no patterns, no field codes. The first word is the
// program, looked up on the PATH of the environment the process was started
// with unless it holds a / (a relative path is then taken from the folder the
// program runs in). Empty and relative entries of PATH are passed over. With
// lpApplicationName, that is the program's path (from the current folder
// when relative, never looked up) and the command line gives every word, the
// first too; with no command line the name is the only word.
//
// lpEnvironment NULL gives the program the environment this process was
// started with, not the one it has now: what the process set for itself
// since is not passed on. lpCurrentDirectory NULL gives it the current
// folder. Security attributes, bInheritHandles and dwCreationFlags are not
// looked at: every process started here is detached, and inherits nothing.
//
// TRUE once the program runs; dwProcessId is its id. No handle to it is
// kept: hProcess and hThread stay null, and there is nothing to close.
// FALSE with the last error:
//   ERROR_INVALID_PARAMETER     no command line, or one of blanks only
//   ERROR_INVALID_COMMAND_LINE  a quote is left open
//   ERROR_FILE_NOT_FOUND        no such program (on PATH, or at its path)
//   ERROR_ACCESS_DENIED         not a file this user may run (a folder too)
//   ERROR_BAD_EXE_FORMAT        a file the system does not know how to run
//   ERROR_DIRECTORY             lpCurrentDirectory is not a folder
//   ERROR_NO_SYSTEM_RESOURCES   no process could be made
//   ERROR_NOT_SUPPORTED         there is no desktop to start it on
BOOL CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine,
                    LPSECURITY_ATTRIBUTES lpProcessAttributes,
                    LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles,
                    DWORD dwCreationFlags, LPVOID lpEnvironment, LPCSTR lpCurrentDirectory,
                    LPSTARTUPINFOA lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation);
#define CreateProcess CreateProcessA
