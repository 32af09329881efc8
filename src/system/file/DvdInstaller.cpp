#include "system/file/DvdInstaller.h"

#include "platform/archive.h"
#include "system/file/Dvd.h"
#include "system/file/FileMemory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace Hw {

bool cDvdInstaller::create(size_t workSize, cHeap* heap)
{
    if (work_ || workSize == 0) return false;
    work_ = FileMemory::allocate(heap, workSize, 32, "DvdInstaller");
    if (!work_) return false;
    std::memset(work_, 0, workSize);
    workSize_ = workSize;
    return true;
}

void cDvdInstaller::destroy()
{
    stop();
    join();
    FileMemory::release(work_);
    work_ = nullptr;
    workSize_ = 0;
    status_ = kStop;
}

void cDvdInstaller::join()
{
    if (thread_.joinable()) thread_.join();
}

void cDvdInstaller::stop() { stop_.store(true); }

float cDvdInstaller::progress() const
{
    if (status() == kComplete) return 1.0f;
    return total_ ? float(double(done_.load()) / double(total_)) : 0.0f;
}

bool cDvdInstaller::copy(const cDvdBinder* source, const char* sourcePath, const char* destinationPath)
{
    if (!work_ || !sourcePath || !destinationPath || status() == kBusy) return false;
    join();
    char name[Dvd::kPathLength + 1];
    if (!Dvd::normalizeName(name, sizeof(name), sourcePath)) return false;

    platform::ArchiveId archive = 0;
    std::string path;
    if (source && source->binder) {
        platform::ArchiveFile info;
        if (!platform::archiveFind(source->binder, name, &info)) return false;
        archive = source->binder;
        path = name;
        total_ = info.size;
    } else {
        if (!Dvd::looseFilePath(name, &path)) return false;
        total_ = Dvd::fst().findSize(name);
    }
    std::string target = destinationPath;
    for (char& c : target)
        if (c == '\\') c = '/';

    stop_ = false;
    done_ = 0;
    status_ = kBusy;
    thread_ = std::thread([this, archive, path, target] {
        const std::string temporary = target + ".part";
        std::FILE* out = std::fopen(temporary.c_str(), "wb");
        bool ok = out != nullptr;
        for (uint64_t at = 0; ok && at < total_;) {
            if (stop_.load()) {
                std::fclose(out);
                std::remove(temporary.c_str());
                status_ = kStop;
                return;
            }
            const uint64_t part = std::min<uint64_t>(workSize_, total_ - at);
            const platform::ReadResult r = archive ? platform::archiveRead(archive, path, at, work_, part)
                                                   : platform::nativeRead(path, at, work_, part);
            ok = r == platform::ReadResult::Complete && std::fwrite(work_, 1, part, out) == part;
            at += part;
            done_ = at;
        }
        if (out) {
            ok = ok && std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0;
            ok = std::fclose(out) == 0 && ok;
        }
        ok = ok && std::rename(temporary.c_str(), target.c_str()) == 0;
        if (!ok) std::remove(temporary.c_str());
        status_ = ok ? kComplete : kError;
    });
    return true;
}

bool cDvdInstaller::copyAndWait(const cDvdBinder* source, const char* sourcePath, const char* destinationPath)
{
    if (!copy(source, sourcePath, destinationPath)) return false;
    join();
    return isComplete();
}

}  // namespace Hw
