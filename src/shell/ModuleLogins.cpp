// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModuleLogins.h"

#include "IniDocument.h"
#include "PasswordProtect.h"
#include "QtPath.h"

#include <QFile>
#include <QSaveFile>

namespace p7 {

namespace {

// One protected text per module: the user's length, the user, the password. Both are at most
// 6 bytes, so one byte holds the length.
std::string packLogin(const KeptLogin& login)
{
    return std::string(1, static_cast<char>(login.user.size())) + login.user + login.password;
}

// Undoes packLogin(): the bytes 3, "abcxyz" give the user "abc" and the password "xyz". Nullopt
// for an empty text or one shorter than its first byte promises; 3, "abc" is just long enough and
// gives an empty password.
std::optional<KeptLogin> unpackLogin(const std::string& packed)
{
    if (packed.empty())
        return std::nullopt;
    // Taken as unsigned first: where char is signed, a byte of 128 or more would turn into a huge
    // length.
    const std::size_t userLength = static_cast<unsigned char>(packed[0]);
    if (packed.size() < 1 + userLength)
        return std::nullopt;
    return KeptLogin{packed.substr(1, userLength), packed.substr(1 + userLength)};
}

// Appends to what *error already says, parted by "; ", so that one load() can name several
// entries. A null error is allowed.
void note(std::string* error, const std::string& why)
{
    if (!error)
        return;
    if (!error->empty())
        *error += "; ";
    *error += why;
}

}  // namespace

TModuleLogins::TModuleLogins(std::filesystem::path file, std::filesystem::path keyFile)
    : file_(std::move(file)), keyFile_(std::move(keyFile))
{
}

TModuleLogins TModuleLogins::InFolders(const TConfigDirs& dirs)
{
    return TModuleLogins(dirs.Files / ModuleLoginsFileName, dirs.KeyFolder / SecretKeyFileName);
}

// With an empty file path, load() and save() have nothing to do and report success.
TModuleLogins TModuleLogins::InMemory()
{
    return TModuleLogins({}, {});
}

bool TModuleLogins::load(std::string* error)
{
    // Emptied before anything can fail, so that no login of an earlier load outlives a failed one.
    logins_.clear();
    if (file_.empty())
        return true;
    QFile file(ToQtPath(file_));
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        note(error, "the modules' logins cannot be read (" + file.errorString().toStdString() + ")");
        return false;
    }
    const QByteArray bytes = file.readAll();
    std::error_code ec;
    // Checked before LoadOrCreate(), which would make a new key for a missing file; a new key
    // could not open what the old one protected.
    if (!std::filesystem::exists(keyFile_, ec)) {
        note(error, "no key to read the modules' logins with (" + keyFile_.string() + ")");
        return false;
    }
    std::string why;
    const std::optional<TSecretKey> key = TSecretKey::LoadOrCreate(keyFile_, why);
    if (!key) {
        note(error, "the modules' logins cannot be read: " + why);
        return false;
    }
    const TIniDocument doc = TIniDocument::Parse(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    // The keys are MACs: every MAC that may be there is looked up by the document's own names.
    for (const std::string& name : doc.keys(ModuleLoginsSection)) {
        const auto mac = MacAddress::parse(name);
        const auto stored = doc.value(ModuleLoginsSection, name);
        // A nullopt is passed on from step to step, so a name that is no MAC and a text that does
        // not open or unpack end in the same note. Such an entry does not stop the loop, nor make
        // load() return false.
        const auto plain = mac && stored ? key->Unprotect(*stored) : std::nullopt;
        const auto login = plain ? unpackLogin(*plain) : std::nullopt;
        if (!login) {
            note(error, "the login kept for " + name + " cannot be read back; left out");
            continue;
        }
        // A login implies a parsed mac, so it can be dereferenced here. The compact form is the
        // one find(), set() and remove() use.
        logins_[mac->compact()] = *login;
    }
    return true;
}

bool TModuleLogins::save(std::string* error) const
{
    if (file_.empty())
        return true;
    std::string why;
    const std::optional<TSecretKey> key = TSecretKey::LoadOrCreate(keyFile_, why);
    if (!key) {
        note(error, "the modules' logins not saved: " + why);
        return false;
    }
    // Built from nothing rather than from the old file: removed logins disappear from it, and so
    // do entries that load() left out.
    TIniDocument doc = TIniDocument::Parse({});
    for (const auto& [mac, login] : logins_) {
        const auto protectedText = key->Protect(packLogin(login));
        if (!protectedText || !doc.setValue(ModuleLoginsSection, mac, *protectedText)) {
            note(error, "the modules' logins not saved: protection failed");
            return false;
        }
    }
    const std::string text = doc.serialize();
    QSaveFile file(ToQtPath(file_));
    const auto size = static_cast<qint64>(text.size());
    // QSaveFile writes to a temporary file, so a failure up to here leaves the old logins as they
    // were.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(text.data(), size) != size) {
        note(error, "the modules' logins not saved: " + file.errorString().toStdString());
        file.cancelWriting();
        return false;
    }
    // Protected as they are, the logins are still nobody else's business.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Only now does the new file take the old one's place. The permissions were set before, so it
    // never stands under its final name with wider ones.
    if (!file.commit()) {
        note(error, "the modules' logins not saved: " + file.errorString().toStdString());
        return false;
    }
    return true;
}

std::optional<KeptLogin> TModuleLogins::find(const MacAddress& mac) const
{
    const auto it = logins_.find(mac.compact());
    if (it == logins_.end())
        return std::nullopt;
    return it->second;
}

void TModuleLogins::set(const MacAddress& mac, const KeptLogin& login)
{
    logins_[mac.compact()] = login;
}

void TModuleLogins::remove(const MacAddress& mac)
{
    logins_.erase(mac.compact());
}

}  // namespace p7
