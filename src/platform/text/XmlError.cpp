#include "XmlError.h"

#include <QXmlStreamReader>

namespace kv::text {

QString xmlErrorText(const QXmlStreamReader &xml)
{
    switch (xml.error()) {
    case QXmlStreamReader::PrematureEndOfDocumentError:
        return QStringLiteral("текст обрывается посреди разметки");
    case QXmlStreamReader::NotWellFormedError:
        // The reader tells an entity that expands too far only by its text.
        if (xml.errorString().contains(QLatin1String("entity expansion"), Qt::CaseInsensitive))
            return QStringLiteral("сущности XML раскрываются в слишком длинный текст");
        return QStringLiteral("разметка XML нарушена");
    case QXmlStreamReader::UnexpectedElementError:
        return QStringLiteral("неожиданный элемент XML");
    case QXmlStreamReader::CustomError:
        return xml.errorString(); // raised by the program itself, in Russian
    case QXmlStreamReader::NoError:
        break;
    }
    return QStringLiteral("разметка XML нарушена");
}

} // namespace kv::text
