/* A first C program for a Kinlet device: connect, light a zone, run an
 * animation, print the device's events for a second, disconnect.
 *
 * Usage: kinlet_c_example <serial port>, for example /dev/ttyACM0. */
#define _POSIX_C_SOURCE 200809L

#include <stdio.h>
#include <time.h>

#include "vetra/vetra.h"

/* Built-in animations are numbered 1 "Fill" to 26 "Heartbeat". */
enum { ANIMATION_COMET = 12 };

static void pause_ms(long ms) {
    struct timespec wait = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&wait, NULL);
}

/* Prints every event the device queued since the last call. */
static void print_events(kl_base_t* device) {
    vetra_event events[32];
    int count = 0;
    if (vetra_GetEvents(device, events, 32, &count) != VETRA_OK) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        char line[256];
        vetra_snprintf_event(line, sizeof line, &events[i]);
        printf("%s\n", line);
    }
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s <serial port>\n", argv[0]);
        return 2;
    }

    kl_base_t device;
    vetra_error result = vetra_CreateKinlet(&device);
    if (result != VETRA_OK) {
        fprintf(stderr, "Cannot create the device: %s\n", Vetra_ErrorString(result));
        return 1;
    }
    /* Checks the device's firmware in a handshake; waits up to 5 s. */
    result = vetra_Connect(&device, argv[1]);
    if (result != VETRA_OK) {
        fprintf(stderr, "Cannot connect: %s\n", Vetra_ErrorString(result));
        vetra_DestroyKinlet(&device);
        return 1;
    }
    printf("Connected.\n");

    const vetra_color orange = {255, 96, 0};
    result = vetra_SetColor(&device, "desk", orange);
    printf("SetColor: %s\n", Vetra_ErrorString(result));

    const vetra_color blue = {0, 0, 240};
    result = vetra_SetAnimation(&device, "shelf", ANIMATION_COMET, blue, 250, false, false);
    printf("SetAnimation: %s\n", Vetra_ErrorString(result));

    /* Events wait in a queue of 128 until read. */
    for (int i = 0; i < 20; ++i) {
        print_events(&device);
        pause_ms(50);
    }
    print_events(&device);

    vetra_Disconnect(&device);
    vetra_DestroyKinlet(&device);
    printf("Disconnected.\n");
    return 0;
}
