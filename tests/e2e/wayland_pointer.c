// SPDX-License-Identifier: GPL-3.0-or-later
/* A pointer for a headless Wayland compositor, which has none: a virtual
 * pointer (wlr-virtual-pointer-unstable-v1) driven by lines on standard
 * input. sway gives its seat a pointer, and so wl_pointer events to its
 * clients, only while the seat has a pointer device; and its seat cursor
 * commands send no motion while a button is held, so a drag goes through
 * the device itself.
 *
 *   move X Y W H   to (X, Y) of a W x H layout
 *   press | release   the left button
 *
 * Written against libwayland-client's stable ABI alone (no headers needed):
 * the few calls and the two interfaces of the protocol, declared here.
 * Prints "ready" once the device exists and "done" after each line, once
 * the compositor has it; ends at the end of its input. */
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

struct wl_display;
struct wl_proxy;
struct wl_message {
    const char* name;
    const char* signature;
    const struct wl_interface** types;
};
struct wl_interface {
    const char* name;
    int version;
    int method_count;
    const struct wl_message* methods;
    int event_count;
    const struct wl_message* events;
};

extern const struct wl_interface wl_registry_interface;
extern const struct wl_interface wl_seat_interface;
struct wl_display* wl_display_connect(const char* name);
int wl_display_roundtrip(struct wl_display* display);
struct wl_proxy* wl_proxy_marshal_constructor(struct wl_proxy* proxy, uint32_t opcode,
                                              const struct wl_interface* interface, ...);
struct wl_proxy* wl_proxy_marshal_constructor_versioned(struct wl_proxy* proxy, uint32_t opcode,
                                                        const struct wl_interface* interface, uint32_t version, ...);
void wl_proxy_marshal(struct wl_proxy* proxy, uint32_t opcode, ...);
int wl_display_flush(struct wl_display* display);
int wl_proxy_add_listener(struct wl_proxy* proxy, void (**implementation)(void), void* data);

static const struct wl_message pointer_requests[] = {
    {"motion", "uff", NULL},      {"motion_absolute", "uuuuu", NULL}, {"button", "uuu", NULL},
    {"axis", "uuf", NULL},        {"frame", "", NULL},                {"axis_source", "u", NULL},
    {"axis_stop", "uu", NULL},    {"axis_discrete", "uufi", NULL},    {"destroy", "", NULL},
};
static const struct wl_interface pointer_interface = {"zwlr_virtual_pointer_v1", 1, 9, pointer_requests, 0, NULL};
static const struct wl_interface* create_types[] = {&wl_seat_interface, &pointer_interface};
static const struct wl_message manager_requests[] = {
    {"create_virtual_pointer", "?on", create_types},
    {"destroy", "", NULL},
};
static const struct wl_interface manager_interface = {"zwlr_virtual_pointer_manager_v1", 1, 2, manager_requests,
                                                      0, NULL};

static struct wl_proxy* manager;

static void global(void* data, struct wl_proxy* registry, uint32_t name, const char* interface, uint32_t version)
{
    (void)data;
    (void)version;
    if (strcmp(interface, manager_interface.name) == 0)
        manager = wl_proxy_marshal_constructor_versioned(registry, 0 /* bind */, &manager_interface, 1, name,
                                                         manager_interface.name, 1, NULL);
}

static void global_remove(void* data, struct wl_proxy* registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

int main(void)
{
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "no Wayland display\n");
        return 1;
    }
    struct wl_proxy* registry =
        wl_proxy_marshal_constructor((struct wl_proxy*)display, 1 /* get_registry */, &wl_registry_interface, NULL);
    void (*listener[])(void) = {(void (*)(void))global, (void (*)(void))global_remove};
    wl_proxy_add_listener(registry, listener, NULL);
    wl_display_roundtrip(display);
    if (!manager) {
        fprintf(stderr, "the compositor has no virtual pointers\n");
        return 1;
    }
    /* No seat named: the compositor's default one. */
    struct wl_proxy* pointer = wl_proxy_marshal_constructor(manager, 0, &pointer_interface, NULL, NULL);
    wl_display_roundtrip(display);
    printf("ready\n");
    fflush(stdout);
    enum { MOTION_ABSOLUTE = 1, BUTTON = 2, FRAME = 4 };
    const uint32_t left = 0x110; /* BTN_LEFT */
    uint32_t time = 0;
    char line[128];
    while (fgets(line, sizeof line, stdin)) {
        unsigned x, y, w, h;
        time += 10;
        if (sscanf(line, "move %u %u %u %u", &x, &y, &w, &h) == 4)
            wl_proxy_marshal(pointer, MOTION_ABSOLUTE, time, x, y, w, h);
        else if (strncmp(line, "press", 5) == 0)
            wl_proxy_marshal(pointer, BUTTON, time, left, 1u);
        else if (strncmp(line, "release", 7) == 0)
            wl_proxy_marshal(pointer, BUTTON, time, left, 0u);
        else
            continue;
        wl_proxy_marshal(pointer, FRAME);
        wl_display_roundtrip(display);
        printf("done\n");
        fflush(stdout);
    }
    return 0;
}
