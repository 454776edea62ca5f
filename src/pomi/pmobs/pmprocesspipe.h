#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "pomi_export.h"

// A program started through the shell with one end of a pipe to it.
struct pm_process_pipe
{
    bool read_pipe = false; // opened for reading
    FILE *file = nullptr;
};

// None when either argument is missing or the program cannot be started.
POMI_EXPORT pm_process_pipe *pm_process_pipe_create(const char *command, const char *mode);
// Closes and frees; the program's exit code when it ended normally, else 0.
POMI_EXPORT int pm_process_pipe_destroy(pm_process_pipe *pp);
POMI_EXPORT size_t pm_process_pipe_read(pm_process_pipe *pp, uint8_t *buffer, size_t length);
// Writes and flushes; a program that has gone away gives a short count, never a
// signal that ends this process.
POMI_EXPORT size_t pm_process_pipe_write(pm_process_pipe *pp, const uint8_t *data, size_t length);
