/* The payment control plug-in interface of the Tillbridge console.
 *
 * A control is a shared library that exports the functions below with C linkage. The console
 * loads it on the first request's worker thread and keeps it loaded until the process ends;
 * its static state therefore outlives each instance. Every request runs on a worker thread of
 * its own, which calls, in order:
 *
 *   tb_control_abi_version()                 when this request loads the library: must return
 *                                            TB_CONTROL_ABI_VERSION
 *   tb_thread_start()                        once per worker thread, before anything else
 *   tb_control_create(&control)              a new instance for this request
 *   tb_control_run(control)                  put it into its running state
 *   tb_control_query_call(control, &call)    its call interface
 *   tb_control_release(control)              the creation reference, whatever happened above
 *   tb_call_invoke(call, 5, request, ...)    member 5: one request in, one reply out
 *   tb_reply_free(reply)                     the reply buffer, after the console copied it
 *   tb_call_release(call)                    the instance may go away now
 *   tb_thread_stop()                         when tb_thread_start succeeded
 *
 * Texts are 8-bit bytes in the locale's encoding (UTF-8) with an explicit length; they need no
 * NUL and may be of any size. Every function returning int returns 0 for success and anything
 * else for failure. No function may throw or longjmp across this boundary. Only one thread
 * uses a given instance; different requests run on different threads, normally one after the
 * other (docs/plugins.md says when two can overlap).
 * This header needs nothing but the C standard library.
 */
#ifndef TILLBRIDGE_CONTROL_H
#define TILLBRIDGE_CONTROL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TB_CONTROL_ABI_VERSION 1u
/* The dispatch member that takes a request text and returns the reply text. */
#define TB_MEMBER_REQUEST 5

typedef struct tb_control tb_control; /* an instance, owned through its creation reference */
typedef struct tb_call tb_call;       /* the instance's call interface, its own reference */

#if defined(__GNUC__)
#define TB_CONTROL_EXPORT __attribute__((visibility("default")))
#else
#define TB_CONTROL_EXPORT
#endif

/* The interface version the library was built against. */
TB_CONTROL_EXPORT uint32_t tb_control_abi_version(void);

/* Per-thread runtime start and stop of the control's own runtime. */
TB_CONTROL_EXPORT int tb_thread_start(void);
TB_CONTROL_EXPORT void tb_thread_stop(void);

/* Creates an instance; on success *control holds the creation reference. */
TB_CONTROL_EXPORT int tb_control_create(tb_control** control);
/* Puts the instance into its running state. */
TB_CONTROL_EXPORT int tb_control_run(tb_control* control);
/* Hands out the call interface with a reference of its own. */
TB_CONTROL_EXPORT int tb_control_query_call(tb_control* control, tb_call** call);
/* Drops the creation reference. */
TB_CONTROL_EXPORT void tb_control_release(tb_control* control);

/* Calls a member as a method with one text argument and a text result. Returns when the
 * request is finished. On success *reply is a buffer the control allocated (or NULL for no
 * reply) holding *reply_length bytes; the console hands it back to tb_reply_free. */
TB_CONTROL_EXPORT int tb_call_invoke(tb_call* call, int member, const char* request,
                                     size_t request_length, char** reply, size_t* reply_length);
/* Frees a reply buffer of tb_call_invoke; NULL is allowed. */
TB_CONTROL_EXPORT void tb_reply_free(char* reply);
/* Drops the call interface's reference. */
TB_CONTROL_EXPORT void tb_call_release(tb_call* call);

#ifdef __cplusplus
}
#endif

#endif /* TILLBRIDGE_CONTROL_H */
