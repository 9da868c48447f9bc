// Named values in a text file of "key = value" lines (".cfg"). The whole
// file is read into memory by Open and written back whole, keys in order
// and padded so the equals signs line up, by Flush or Close after a change.
#pragma once

#include <map>
#include <string>

#include "engine/QLFile.h"

class QLSettings {
public:
    QLSettings();
    virtual ~QLSettings();
    QLSettings(const QLSettings&) = delete;
    QLSettings& operator=(const QLSettings&) = delete;

    // Reads name + ".cfg"; a missing file leaves the settings open and
    // empty. Always 1.
    int Open(const std::string& name);
    // 1 when nothing needed writing or the file was written; 0 when it could
    // not be, and then the values stay for another try.
    int Flush();
    int Close();

    // The key and the value of one line, blanks and trailing equals signs
    // trimmed.
    static std::string GetDescriptor(const std::string& line);
    static std::string GetValue(const std::string& line);

    bool ReadLongValue(const std::string& key, int& value);
    bool ReadStringValue(const std::string& key, std::string& value);
    bool ReadFloatValue(const std::string& key, float& value);
    bool ReadBoolValue(const std::string& key, bool& value);

    // False when no file is open, or when the key or value cannot be stored
    // in a line of the file (a line feed, an equals sign in the key).
    bool WriteLongValue(const std::string& key, long value);
    bool WriteStringValue(const std::string& key, const std::string& value);
    bool WriteFloatValue(const std::string& key, float value);
    bool WriteBoolValue(const std::string& key, bool value);

    std::map<std::string, std::string> mmapValues;
    bool mbOpen;
    bool mbChanged;
    QLFile mFile;
    std::string mstrFileName;

private:
    const std::string* Find(const std::string& key) const;
    bool Store(const std::string& key, const std::string& text);
    bool Write();
};

extern QLSettings gSettingsAccess;
