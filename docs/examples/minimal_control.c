/* A complete payment control: it answers every request with a reply saying how many bytes
 * it received. Build it against the console's public header only:
 *
 *   cc -std=c11 -shared -fPIC -I<tillbridge>/include minimal_control.c -o hlvEMVX.so
 */
#include <stdio.h>
#include <stdlib.h>
#include <tillbridge/control.h>

struct tb_control {
    int references; /* the creation reference plus one per call interface */
};

struct tb_call {
    tb_control* control;
};

static void drop_reference(tb_control* control) {
    if (--control->references == 0) free(control);
}

uint32_t tb_control_abi_version(void) { return TB_CONTROL_ABI_VERSION; }
int tb_thread_start(void) { return 0; }
void tb_thread_stop(void) {}

int tb_control_create(tb_control** control) {
    *control = calloc(1, sizeof **control);
    if (*control == NULL) return 1;
    (*control)->references = 1;
    return 0;
}

int tb_control_run(tb_control* control) { return control != NULL ? 0 : 1; }

int tb_control_query_call(tb_control* control, tb_call** call) {
    *call = malloc(sizeof **call);
    if (*call == NULL) return 1;
    (*call)->control = control;
    control->references++;
    return 0;
}

void tb_control_release(tb_control* control) { drop_reference(control); }

int tb_call_invoke(tb_call* call, int member, const char* request, size_t request_length,
                   char** reply, size_t* reply_length) {
    static const char format[] =
        "<RStream>\r\n\t<CmdResponse>\r\n\t\t<ResponseOrigin>Minimal</ResponseOrigin>\r\n"
        "\t\t<CmdStatus>Success</CmdStatus>\r\n"
        "\t\t<TextResponse>Received %zu bytes</TextResponse>\r\n\t</CmdResponse>\r\n"
        "</RStream>\r\n";
    (void)call;
    (void)request; /* request_length bytes, not NUL-terminated; owned by the console */
    *reply = NULL;
    *reply_length = 0;
    if (member != TB_MEMBER_REQUEST) return 1;
    int length = snprintf(NULL, 0, format, request_length);
    if (length < 0 || (*reply = malloc((size_t)length + 1)) == NULL) return 1;
    snprintf(*reply, (size_t)length + 1, format, request_length);
    *reply_length = (size_t)length; /* the console copies it, then calls tb_reply_free */
    return 0;
}

void tb_reply_free(char* reply) { free(reply); }

void tb_call_release(tb_call* call) {
    drop_reference(call->control);
    free(call);
}
