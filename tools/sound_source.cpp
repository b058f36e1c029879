#include "tools/sound_source.h"

#include "cache/sound_lookup.h"
#include "platform/pe_module.h"
#include "tools/resource_argument.h"
#include "tools/sound_diagnosis.h"

#include <orvane_module.h>

#include <string.h>
#include <sys/stat.h>

CSoundSource::CSoundSource(const std::string& argument) : m_argument(argument)
{
    struct stat info;
    CResourceArgument parsed;
    if (stat(argument.c_str(), &info) != 0 && ParseResourceArgument(argument, parsed)) {
        m_file = parsed.m_file;
        m_type = parsed.m_type;
        m_name = parsed.m_name;
    }
}

CSoundSource::CSoundSource(const std::string& file, const std::string& type, const std::string& name,
                           std::shared_ptr<void> module)
    : m_argument(file + ":" + type + "/" + name), m_file(file), m_type(type), m_name(name),
      m_module(std::move(module)), m_opened(true)
{
}

HMODULE CSoundSource::Module() const
{
    if (!m_opened) {
        m_opened = true;
        if (HMODULE module = OrvaneOpenFileModule(m_file.c_str()))
            m_module.reset(module, [](void* opened) { OrvaneDestroyModule(static_cast<HMODULE>(opened)); });
    }
    return static_cast<HMODULE>(m_module.get());
}

bool CSoundSource::Play(COrvane* engine, bool background, bool loop) const
{
    if (m_type.empty())
        return background ? engine->PlayBackgroundFile(m_argument.c_str(), loop)
                          : engine->PlayEffectFile(m_argument.c_str(), loop);
    HMODULE module = Module();
    if (module == nullptr)
        return false;
    return background ? engine->PlayBackgroundResource(module, m_name.c_str(), m_type.c_str(), loop)
                      : engine->PlayEffectResource(module, m_name.c_str(), m_type.c_str(), loop);
}

CDSoundData* CSoundSource::Load(COrvane* engine) const
{
    if (m_type.empty())
        return FindOrLoadSound(nullptr, m_argument.c_str(), engine, nullptr);
    HMODULE module = Module();
    return module != nullptr ? FindOrLoadSound(module, m_name.c_str(), engine, m_type.c_str()) : nullptr;
}

bool CSoundSource::Bytes(std::vector<uint8_t>& bytes, std::string& why) const
{
    HMODULE module = Module();
    if (module == nullptr) {
        struct stat info;
        why = stat(m_file.c_str(), &info) != 0 ? "no such file or resource"
                                                : m_file + " is no Windows program file, or it is damaged";
        return false;
    }
    HRSRC found = FindResourceA(module, m_name.c_str(), m_type.c_str());
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    if (loaded == nullptr) {
        why = m_file + " holds no resource " + m_type + "/" + m_name;
        return false;
    }
    const auto* start = static_cast<const uint8_t*>(LockResource(loaded));
    bytes.assign(start, start + SizeofResource(module, found));
    FreeResource(loaded);
    return true;
}

std::string CSoundSource::WhyNotLoadable() const
{
    if (m_type.empty())
        return ::WhyNotLoadable(m_argument.c_str());
    std::vector<uint8_t> bytes;
    std::string why;
    return Bytes(bytes, why) ? ::WhyNotLoadable(bytes) : why;
}

std::string CSoundSource::StoredWaveFormat() const
{
    if (m_type.empty())
        return ::StoredWaveFormat(m_argument.c_str());
    std::vector<uint8_t> bytes;
    std::string why;
    return Bytes(bytes, why) ? ::StoredWaveFormat(bytes) : "";
}

bool ListSoundResources(const std::string& path, std::vector<CSoundSource>& sounds, size_t& others)
{
    std::unique_ptr<CPeResources> module = CPeResources::Open(path.c_str());
    if (module == nullptr)
        return false;
    // One module that every listed sound shares.
    std::shared_ptr<void> shared(OrvaneOpenFileModule(path.c_str()),
                                 [](void* opened) { OrvaneDestroyModule(static_cast<HMODULE>(opened)); });
    if (shared == nullptr)
        return false;
    others = 0;
    for (const CPeResource& resource : module->Resources()) {
        std::vector<uint8_t> bytes;
        // Only the signature is needed; a resource too short for one is
        // no sound.
        CPeResource head = resource;
        head.m_size = resource.m_size < 4 ? resource.m_size : 4;
        const bool sound = module->Read(head, bytes) && bytes.size() == 4 &&
                           (memcmp(bytes.data(), "RIFF", 4) == 0 || HasOggSignature(bytes.data()));
        if (sound)
            sounds.emplace_back(path, resource.m_type, resource.m_name, shared);
        else
            ++others;
    }
    return true;
}
