// A sound named on the command line, and the sound resources of a program
// file (see sound_source.h).
#include "tools/sound_source.h"

#include "cache/sound_lookup.h"
#include "tools/resource_argument.h"
#include "tools/sound_diagnosis.h"
#include "tools/tool_system.h"

#include <ctype.h>
#include <string.h>

namespace {

// Compares two whole strings without regard to case: the loop ends at the first mismatch or at the
// end of the shorter string.
bool SameLetters(const char* a, const char* b)
{
    // toupper is undefined for negative values other than EOF, so each char goes through unsigned
    // char first.
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (toupper(static_cast<unsigned char>(*a)) != toupper(static_cast<unsigned char>(*b)))
            return false;
    // Equal only when both strings end together: "ICON" against "ICONS" gets here with '\0'
    // against 'S' and fails.
    return *a == *b;
}

// Windows knows its standard resource types by number alone: a type written
// "RCDATA" is one of that name, which no resource compiler makes of RT_RCDATA.
const char* StandardTypeNumber(const std::string& type)
{
    static const struct {
        const char* name;
        const char* number;
    } kTypes[] = {
        {"CURSOR", "#1"},        {"BITMAP", "#2"},     {"ICON", "#3"},           {"MENU", "#4"},
        {"DIALOG", "#5"},        {"STRING", "#6"},     {"FONTDIR", "#7"},        {"FONT", "#8"},
        {"ACCELERATOR", "#9"},   {"RCDATA", "#10"},    {"MESSAGETABLE", "#11"},  {"GROUP_CURSOR", "#12"},
        {"GROUP_ICON", "#14"},   {"VERSION", "#16"},   {"DLGINCLUDE", "#17"},    {"PLUGPLAY", "#19"},
        {"VXD", "#20"},          {"ANICURSOR", "#21"}, {"ANIICON", "#22"},       {"HTML", "#23"},
        {"MANIFEST", "#24"},
    };
    // name points into type's own text, while the result points into the static table, so the
    // result outlives the argument.
    const char* name = type.c_str();
    // The prefix is optional and in either case: "rt_rcdata" is looked up as "rcdata" and gives
    // "#10". A bare "RT_" is left whole rather than cut to an empty name.
    if (type.size() > 3 && SameLetters(type.substr(0, 3).c_str(), "RT_"))
        name += 3;
    for (const auto& standard : kTypes)
        if (SameLetters(name, standard.name))
            return standard.number;
    // Null tells Bytes to add no hint to its message.
    return nullptr;
}

// Judges by at most the 12 bytes that a listing keeps. The length is tested before the bytes are
// looked at, so a resource of 4 to 11 bytes can still pass as Ogg but not as RIFF WAVE.
bool IsSoundHead(const std::vector<uint8_t>& head)
{
    if (head.size() >= 4 && HasOggSignature(head.data()))
        return true;
    // Only RIFF WAVE: AVI and the other RIFF forms are no sounds.
    return head.size() >= 12 && memcmp(head.data(), "RIFF", 4) == 0 && memcmp(head.data() + 8, "WAVE", 4) == 0;
}

}  // namespace

// Only sorts the argument; no module is opened yet. An existing path, or text that does not parse
// as a resource, leaves m_type empty, and that is what the other methods test to choose between
// file and resource.
CSoundSource::CSoundSource(const std::string& argument) : m_argument(argument)
{
    CResourceArgument parsed;
    if (!PathExists(argument.c_str()) && ParseResourceArgument(argument, parsed)) {
        m_file = parsed.m_file;
        m_type = parsed.m_type;
        m_name = parsed.m_name;
    }
}

// m_opened starts out true, so Module() hands back the module given here and does not open the
// file again. The argument's text is rebuilt as FILE:TYPE/NAME, so a listed sound reads like a
// typed one.
CSoundSource::CSoundSource(const std::string& file, const std::string& type, const std::string& name,
                           std::shared_ptr<void> module, bool readable)
    : m_argument(file + ":" + type + "/" + name), m_file(file), m_type(type), m_name(name),
      m_module(std::move(module)), m_opened(true), m_readable(readable)
{
}

// The handle is owned by m_module, which copies of this object share; it stays valid while one of
// the owners lives.
HMODULE CSoundSource::Module() const
{
    if (!m_opened) {
        // Set before the attempt, so a failure is remembered too: later calls return null without
        // trying the file again.
        m_opened = true;
        m_module = OpenProgramModule(m_file.c_str());
    }
    return static_cast<HMODULE>(m_module.get());
}

// A resource whose program file does not open gives false before the engine is asked. The engine
// takes the name before the type, the reverse of how the argument is written.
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
    // A null module makes the second argument a path instead of a resource name.
    if (m_type.empty())
        return FindOrLoadSound(nullptr, m_argument.c_str(), engine, nullptr);
    HMODULE module = Module();
    return module != nullptr ? FindOrLoadSound(module, m_name.c_str(), engine, m_type.c_str()) : nullptr;
}

// Copies the resource's bytes out of the module. On failure bytes is left as it was and why holds
// the reason; on success why is untouched. Serves resources only: the callers handle a plain file
// before they come here.
bool CSoundSource::Bytes(std::vector<uint8_t>& bytes, std::string& why) const
{
    if (!m_readable) {
        why = "its bytes lie past the end of " + m_file + ": the program file is cut short";
        return false;
    }
    HMODULE module = Module();
    if (module == nullptr) {
        // One message covers a missing file or resource, since an argument that names nothing on
        // disk may have been meant as either.
        why = !PathExists(m_file.c_str()) ? "no such file or resource"
                                          : m_file + " is no Windows program file, or it is damaged";
        return false;
    }
    // Each step runs only if the one before it succeeded, so the single null test below covers a
    // missing resource and a failed load alike.
    HRSRC found = FindResourceA(module, m_name.c_str(), m_type.c_str());
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    const auto* start = loaded != nullptr ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
    if (start == nullptr) {
        why = m_file + " holds no resource " + m_type + "/" + m_name;
        // For app.exe:RT_ICON/5 the hint reads "RT_ICON is #3, as in app.exe:#3/5".
        if (const char* number = StandardTypeNumber(m_type))
            why += " (a standard type is named by its number: " + m_type + " is " + number + ", as in " + m_file +
                   ":" + number + "/" + m_name + ")";
        return false;
    }
    // The copy is made before the resource is released, so the caller's bytes do not depend on the
    // module.
    bytes.assign(start, start + SizeofResource(module, found));
    FreeResource(loaded);
    return true;
}

std::string CSoundSource::WhyNotLoadable() const
{
    // The :: is needed here and in the methods below: the member of the same name hides the free
    // function.
    if (m_type.empty())
        return ::WhyNotLoadable(m_argument.c_str());
    std::vector<uint8_t> bytes;
    std::string why;
    return Bytes(bytes, why) ? ::WhyNotLoadable(bytes) : why;
}

// For a resource this reads all its bytes just to learn whether that works; whether they are a
// sound is not judged.
std::string CSoundSource::Missing() const
{
    if (m_type.empty())
        return RegularFileProblem(m_argument.c_str());
    std::vector<uint8_t> bytes;
    std::string why;
    return Bytes(bytes, why) ? "" : why;
}

std::string CSoundSource::CutShort() const
{
    if (m_type.empty())
        return ::CutShort(m_argument.c_str());
    std::vector<uint8_t> bytes;
    std::string why;
    // A resource that cannot be read also gives "", so this answer alone does not prove it whole;
    // Missing() gives the reason.
    return Bytes(bytes, why) ? ::CutShort(bytes) : "";
}

std::string CSoundSource::StoredWaveFormat() const
{
    if (m_type.empty())
        return ::StoredWaveFormat(m_argument.c_str());
    std::vector<uint8_t> bytes;
    std::string why;
    return Bytes(bytes, why) ? ::StoredWaveFormat(bytes) : "";
}

// The 0 of a resource is below kLongLoadBytes, so AnnounceLongLoad stays silent when given it.
uint64_t CSoundSource::FileSize() const
{
    return m_type.empty() ? FileSizeAt(m_argument.c_str()) : 0;
}

// Appends to sounds without clearing it. When it returns false, neither sounds nor others has been
// changed.
bool ListSoundResources(const std::string& path, std::vector<CSoundSource>& sounds, size_t& others)
{
    std::vector<CProgramResource> resources;
    if (!ListProgramResources(path.c_str(), resources))
        return false;
    // One module that every listed sound shares.
    std::shared_ptr<void> shared = OpenProgramModule(path.c_str());
    if (shared == nullptr)
        return false;
    // Set only once both opens have succeeded; from here on the function returns true, even when
    // no sound is found.
    others = 0;
    for (const CProgramResource& resource : resources) {
        // One that cannot be read may be a sound: it is listed, and fails.
        if (!resource.m_readable || IsSoundHead(resource.m_head))
            sounds.emplace_back(path, resource.m_type, resource.m_name, shared, resource.m_readable);
        else
            ++others;
    }
    return true;
}
