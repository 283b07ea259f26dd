// Any bytes given to the Moodle XML and GIFT readers (the first byte picks
// one) and to the HTML text reader: no crash, and a file that is read is
// refused or read whole, never half.
#include "core/exchange/GiftFormat.h"
#include "core/exchange/HtmlText.h"
#include "core/exchange/MoodleXml.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    try {
        switch (data[0] % 3) {
        case 0:
            kv::exchange::readMoodleXml(bytes, QStringLiteral("fuzz.xml"));
            break;
        case 1:
            kv::exchange::readGift(bytes, QStringLiteral("fuzz.gift"));
            break;
        default:
            kv::exchange::htmlToText(kv::exchange::textToHtml(QString::fromUtf8(bytes)));
            kv::exchange::htmlToText(QString::fromUtf8(bytes));
            break;
        }
    } catch (const std::runtime_error &) {
        // A refused file.
    }
    return 0;
}
