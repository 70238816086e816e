#include "readers.h"

#include <map>
#include <mutex>

namespace {

struct Installed {
    std::mutex mutex;
    std::map<Format::Id, Readers::Flowing> flowing;
};

Installed &installed()
{
    static Installed readers;
    return readers;
}

} // namespace

void Readers::install(Format::Id format, Flowing read)
{
    Installed &i = installed();
    std::lock_guard<std::mutex> lock(i.mutex);
    i.flowing[format] = read;
}

Readers::Flowing Readers::flowing(Format::Id format)
{
    Installed &i = installed();
    std::lock_guard<std::mutex> lock(i.mutex);
    const auto it = i.flowing.find(format);
    return it == i.flowing.end() ? nullptr : it->second;
}
