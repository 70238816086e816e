/*
 * Keeps each flowing format's reader in one function-local table, built on first use, and looks it
 * up by format.
 */
#include "readers.h"

#include "installed.h"

namespace {

Installed<Format::Id, Readers::Flowing> &installed()
{
    static Installed<Format::Id, Readers::Flowing> readers;
    return readers;
}

} // namespace

void Readers::install(Format::Id format, Flowing read)
{
    installed().set(format, read);
}

Readers::Flowing Readers::flowing(Format::Id format)
{
    return installed().get(format);
}
