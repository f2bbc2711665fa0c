// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModuleLogins.h"

#include "FileReader.h"
#include "IniDocument.h"
#include "PasswordProtect.h"
#include "QtPath.h"

#include <QFile>
#include <QSaveFile>

#include <variant>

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
    logins_.clear();
    if (file_.empty())
        return true;
    const QString path = ToQtPath(file_);
    if (KindOfPath(path) == PathKind::NotThere)
        return true;
    auto read = ReadSmallFile(path, qsizetype(MaxModuleLoginsFileBytes));
    if (const QString* why = std::get_if<QString>(&read)) {
        note(error, "the modules' logins cannot be read (" + why->toStdString() + ")");
        return false;
    }
    const QByteArray& bytes = std::get<QByteArray>(read);
    std::error_code ec;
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
    // The keys are MACs; the section is taken in one pass, so many logins load in linear time.
    std::size_t unreadable = 0;
    std::string firstUnreadable;
    for (const auto& [name, stored] : doc.section(ModuleLoginsSection)) {
        const auto mac = MacAddress::parse(name);
        const auto plain = mac ? key->Unprotect(stored) : std::nullopt;
        const auto login = plain ? unpackLogin(*plain) : std::nullopt;
        if (!login) {
            if (unreadable++ == 0)
                firstUnreadable = name;
            continue;
        }
        logins_.emplace(mac->compact(), *login);
    }
    if (unreadable == 1)
        note(error, "the login kept for " + firstUnreadable + " cannot be read back; left out");
    else if (unreadable > 1)
        note(error, "the logins kept for " + firstUnreadable + " and " + std::to_string(unreadable - 1) +
                        " other modules cannot be read back; left out");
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
    // Written line by line: the file is this one section, and adding keys to a document one by
    // one would walk it for each (many modules' logins took minutes).
    std::string text = std::string("[") + ModuleLoginsSection + "]\r\n";
    for (const auto& [mac, login] : logins_) {
        const auto protectedText = key->Protect(packLogin(login));
        // The MAC is hex digits and the protected text plain ASCII: each line reads back as such.
        if (!protectedText || protectedText->find_first_of("\r\n") != std::string::npos) {
            note(error, "the modules' logins not saved: protection failed");
            return false;
        }
        text += mac + "=" + *protectedText + "\r\n";
    }
    QSaveFile file(ToQtPath(file_));
    const auto size = static_cast<qint64>(text.size());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(text.data(), size) != size) {
        note(error, "the modules' logins not saved: " + file.errorString().toStdString());
        file.cancelWriting();
        return false;
    }
    // Protected as they are, the logins are still nobody else's business.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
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
