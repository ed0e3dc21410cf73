/*
 * Keeps an INI text file as lines in memory. Load splits the file into m_lines, Lookup and
 * SetValue work on those lines through the free text helpers, and Save writes them all back at
 * once. Find reloads the file before every lookup, so SetValue edits that are not yet saved are
 * dropped by a Find. WriteString avoids that by saving right after its edit.
 */
#include "pages/ird/ini_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "devices/atomic_file.h"
#include "platform/chosen_file.h"

namespace nms {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

// Strips blank characters from both ends only: "  a b \t" gives "a b", and an all-blank text gives
// "".
std::string TrimBlanks(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

bool IsSectionHeader(const std::string& line) {
    const std::string t = TrimBlanks(line);
    // Only the first non-blank character decides, so " [x" counts as a header even without "]".
    return !t.empty() && t[0] == '[';
}

std::string SectionName(const std::string& line) {
    // Uses the first "[" and the first "]", so "[ Key Map ]" names "Key Map" and "]x[" names
    // nothing.
    const size_t open = line.find('[');
    const size_t close = line.find(']');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return {};
    return TrimBlanks(line.substr(open + 1, close - open - 1));
}

std::string LineKey(const std::string& line) {
    // Splits at the first "=", so "CMD = a=b" has key "CMD" and value "a=b"; a line without "="
    // has key and value "".
    const size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : TrimBlanks(line.substr(0, eq));
}

std::string LineValue(const std::string& line) {
    const size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : TrimBlanks(line.substr(eq + 1));
}

bool CIniFile::Load(ChosenFileError* error) {
    std::vector<uint8_t> bytes;
    if (!ReadChosenFile(m_fileName, SIZE_MAX, &bytes, error))
        return false;
    // Lines end at LF; a last line without one counts, an empty one after the last LF does not.
    std::vector<std::string> lines;
    size_t begin = 0;
    // "a\r\nb" gives "a" and "b", "a\n" gives just "a", and "a\n\n" gives "a" and "".
    while (begin < bytes.size()) {
        size_t end = begin;
        while (end < bytes.size() && bytes[end] != '\n')
            ++end;
        std::string line(bytes.begin() + std::ptrdiff_t(begin), bytes.begin() + std::ptrdiff_t(end));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        begin = end + 1;
    }
    m_lines = std::move(lines);
    return true;
}

bool CIniFile::Save() {
    // Cleared first so a successful save leaves no error text from an earlier one.
    m_lastError.clear();
    std::string text;
    for (const std::string& line : m_lines)
        text += line + "\r\n";
    return WriteFileAtomically(m_fileName, reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                               &m_lastError);
}

int CIniFile::FindSection(const std::string& section) const {
    // Only the first header of a name counts, so a later section with the same name is never
    // searched.
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (IsSectionHeader(m_lines[i]) && SectionName(m_lines[i]) == section)
            return int(i);
    return -1;
}

std::string CIniFile::Find(const std::string& section, const std::string& key) {
    if (!Load())
        return kCannotOpen;
    return Lookup(section, key);
}

std::string CIniFile::Lookup(const std::string& section, const std::string& key, int* status) const {
    std::string value = kMissing;
    const int header = FindSection(section);
    // With no section, header is -1: size_t(header) + 1 wraps to 0, but the header >= 0 test stops
    // the loop before any line is read.
    for (size_t i = size_t(header) + 1; header >= 0 && i < m_lines.size(); ++i) {
        if (IsSectionHeader(m_lines[i]))
            break;
        if (LineKey(m_lines[i]) != key)
            continue;
        // The first line with the key wins, and a key line with an empty value counts as missing.
        value = LineValue(m_lines[i]);
        if (value.empty())
            value = kMissing;
        break;
    }
    if (status)
        *status = value == kCannotOpen ? -1 : value == kMissing ? -2 : 0;
    return value;
}

std::string CIniFile::GetString(const std::string& section, const std::string& key, int* status) {
    const std::string value = Find(section, key);
    if (status)
        *status = value == kCannotOpen ? -1 : value == kMissing ? -2 : 0;
    return value;
}

void CIniFile::SetValue(const std::string& section, const std::string& key, const std::string& value) {
    const std::string entry = key + "=" + value;
    const int header = FindSection(section);
    // A missing section is appended at the end with its entry.
    if (header < 0) {
        m_lines.push_back("[" + section + "]");
        m_lines.push_back(entry);
        return;
    }
    size_t i = size_t(header) + 1;
    for (; i < m_lines.size() && !IsSectionHeader(m_lines[i]); ++i) {
        if (LineKey(m_lines[i]) == key) {
            m_lines[i] = entry;
            return;
        }
    }
    // The loop stops i at the next header or the end. With lines "[A]", "x=1", "[B]", setting y=2
    // in A inserts it at index 2, before "[B]".
    m_lines.insert(m_lines.begin() + std::ptrdiff_t(i), entry);
}

bool CIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    SetValue(section, key, value);
    return Save();
}

bool CIniFile::WriteInt(const std::string& section, const std::string& key, int value) {
    // Written through std::to_string, so -5 becomes "-5".
    return WriteString(section, key, std::to_string(value));
}

}  // namespace nms
