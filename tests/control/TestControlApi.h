#pragma once

// What a test tells the test control (tests/control/TestControlScript.cpp), as a plug-in or as a
// COM server. A test holds its own handle to the library, so the console's per-request load (or
// COM's) finds the same instance and the settings made here. Every function is safe from any
// thread.

#include <stddef.h>

extern "C" {

// Back to the start: echo mode, no failure, no delay, empty reply queue, counters 0.
void tbtest_reset(void);
// The step that fails: "thread_start", "create", "run", "query", "invoke", or NULL for none
// (the COM server has no "thread_start": its runtime is COM's).
void tbtest_fail_at(const char* step);
// Replies taken in order by the next invokes; with the queue empty a request is echoed.
void tbtest_push_reply(const char* reply, size_t length);
// The next invoke succeeds with no reply at all (a NULL buffer).
void tbtest_push_no_reply(void);
// The next invoke succeeds with a small buffer but claims a length no string can hold, as if the
// reply were too large to copy.
void tbtest_push_oversized_reply(void);
// The next invoke raises an exception: the plug-in fails the call, the COM server returns
// DISP_E_EXCEPTION with its EXCEPINFO filled in.
void tbtest_push_exception(void);
// Each invoke waits this long before it answers.
void tbtest_set_delay_ms(int milliseconds);
// Each invoke waits for the checkout server's cancel event (at most the delay, or without
// limit when the delay is 0) and, when it was set, answers "<RStream>cancelled</RStream>".
void tbtest_set_wait_for_cancel(int on);
// Instances created, and distinct worker threads seen, since the last reset.
int tbtest_instances_created(void);
int tbtest_threads_seen(void);
// Instances and call interfaces not yet released.
int tbtest_live_references(void);
// Length and a copy (into buffer, at most size bytes) of the last request received.
size_t tbtest_last_request(char* buffer, size_t size);
}
