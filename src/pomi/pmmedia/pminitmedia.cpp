/*
 * Supplies an empty start-up call, so calling it changes nothing.
 */
#include "pminitmedia.h"

PmInitMedia::PmInitMedia() = default;

void PmInitMedia::initMediaSdk()
{
}
