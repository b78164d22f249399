/* libpdaselect: the PDA data selection of the Ledgrove client.
 *
 * One function, HandheldDataSelection, shows the modal dialog "PDA Data Selection" on a firm
 * database and returns when the user has closed it. Plain C, usable from C and C++. */
#ifndef PDASELECT_PDASELECT_H
#define PDASELECT_PDASELECT_H

#include <pdaselect/pdaselect_version.h>

/* PDASELECT_API marks the library's export; PDASELECT_CALL is its calling convention, that of
 * C. The library is built with PDASELECT_BUILDING defined; a host leaves it undefined. */
#if defined(_WIN32)
#if defined(PDASELECT_BUILDING)
#define PDASELECT_API __declspec(dllexport)
#else
#define PDASELECT_API __declspec(dllimport)
#endif
#define PDASELECT_CALL __cdecl
#else
#define PDASELECT_API __attribute__((visibility("default")))
#define PDASELECT_CALL
#endif

#ifdef __cplusplus
#define PDASELECT_NOEXCEPT noexcept
extern "C" {
#else
#define PDASELECT_NOEXCEPT
#endif

/* The name of the dynamic property that a host with a QApplication sets to true on it, before
 * the call, when no one watches the screen: each message then goes to standard error and each
 * question takes its default answer.
 *     qApp->setProperty(PDASELECT_UNATTENDED_PROPERTY, true); */
#define PDASELECT_UNATTENDED_PROPERTY "pdaselectUnattended"

/* Shows the PDA Data Selection for the signed-in employee and returns when it is closed.
 * Nothing is returned and nothing is thrown: every outcome is shown to the user.
 *
 * Each argument is a zero-terminated 8-bit string in the system's code page (UTF-8 on Linux),
 * copied before use; a null pointer reads as the empty string.
 *
 * Call it on the thread that runs the host's QApplication, if the host has one; otherwise the
 * library makes its own for the call, and only the thread of the first such call is served for
 * the life of the process. A call from another thread, or while a call is running, is refused. */
PDASELECT_API void PDASELECT_CALL HandheldDataSelection(
    /* The folder that holds the firm's data dictionary Ledgrove.ADD; a trailing separator is
     * allowed. */
    const char* DataPath,
    /* The employee ID of the signed-in user. */
    const char* EmpID,
    /* An SQL condition that the automatic selection adds, in parentheses, to its project
     * statement; run as given on a read-only connection. */
    const char* ProjectCondition,
    /* The same for the task statement. */
    const char* TaskCondition) PDASELECT_NOEXCEPT;

/* The type of HandheldDataSelection, for a host that loads the library at run time. */
typedef void(PDASELECT_CALL* THandheldDataSelection)(const char* DataPath, const char* EmpID,
                                                     const char* ProjectCondition,
                                                     const char* TaskCondition) PDASELECT_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif
