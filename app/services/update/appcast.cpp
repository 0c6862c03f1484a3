/*
 * Turns the XML of an update feed into items and picks the one worth announcing. parseAppcast()
 * walks the feed once, filling one open item from its child elements and its enclosure's
 * attributes. newerRelease() then drops what is not newer than the running version and keeps the
 * greatest of the rest. Build numbers decide where both sides have one, version texts otherwise.
 */
#include "services/update/appcast.h"

#include "services/update/version_compare.h"

#include <QXmlStreamReader>

#include <stdexcept>

namespace {

constexpr auto kSparkle = "http://www.andymatuschak.org/xml-namespaces/sparkle";

// Fills only what is still unset, while the child elements overwrite, so an element with a value
// wins over the attribute whichever comes first.
void readVersionAttributes(const QXmlStreamAttributes &attributes, AppcastItem &item)
{
    const QString shortVersion =
        attributes.value(QLatin1String(kSparkle), QLatin1String("shortVersionString")).toString();
    const QString build = attributes.value(QLatin1String(kSparkle), QLatin1String("version")).toString();
    if (item.version.isEmpty())
        item.version = shortVersion.trimmed();
    if (item.build == 0)
        item.build = build.trimmed().toInt();
}

// Newer than (runningVersion, runningBuild)?
bool isNewer(const AppcastItem &item, const QString &runningVersion, int runningBuild)
{
    // With builds on both sides the version text is ignored: build 130 against a running 130 is
    // not newer, even if its version reads higher.
    if (item.build > 0 && runningBuild > 0)
        return item.build > runningBuild;
    return !item.version.isEmpty() && compareVersions(item.version, runningVersion) > 0;
}

bool isNewer(const AppcastItem &a, const AppcastItem &b)
{
    // Equal builds fall through to the versions; a full tie is false, so newerRelease() keeps the
    // item that came first in the feed.
    if (a.build > 0 && b.build > 0 && a.build != b.build)
        return a.build > b.build;
    return compareVersions(a.version, b.version) > 0;
}

bool isWebPage(const QString &url)
{
    return url.startsWith(QLatin1String("https://")) || url.startsWith(QLatin1String("http://"));
}

}  // namespace

std::vector<AppcastItem> parseAppcast(const QByteArray &xml)
{
    std::vector<AppcastItem> items;
    QXmlStreamReader reader(xml);
    // Engaged only between an item's start and end tags, which keeps the channel's own title and
    // link out.
    std::optional<AppcastItem> item;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const auto name = reader.name();
            const bool sparkle = reader.namespaceUri() == QLatin1String(kSparkle);
            if (name == QLatin1String("item") && reader.namespaceUri().isEmpty()) {
                item.emplace();
            } else if (!item) {
                continue;
            } else if (name == QLatin1String("enclosure")) {
                readVersionAttributes(reader.attributes(), *item);
            } else if (sparkle && name == QLatin1String("shortVersionString")) {
                // readElementText() stops at this element's end tag, so the loop goes on with the
                // next sibling; a nested element is an error.
                item->version = reader.readElementText().trimmed();
            } else if (sparkle && name == QLatin1String("version")) {
                item->build = reader.readElementText().trimmed().toInt();
            } else if (name == QLatin1String("title") && reader.namespaceUri().isEmpty()) {
                item->title = reader.readElementText().trimmed();
            } else if (name == QLatin1String("link") && reader.namespaceUri().isEmpty()) {
                const QString link = reader.readElementText().trimmed();
                if (isWebPage(link))
                    item->downloadPage = link;
            }
        } else if (reader.isEndElement() && reader.name() == QLatin1String("item") && item) {
            items.push_back(std::move(*item));
            // Moving the value out leaves the optional engaged; without the reset, elements after
            // the item would still be read into it.
            item.reset();
        }
    }
    // An error also ends the loop, so the items read so far are given up here rather than returned
    // as a full feed.
    if (reader.hasError())
        throw std::runtime_error(reader.errorString().toStdString());
    return items;
}

std::optional<AppcastItem> newerRelease(const std::vector<AppcastItem> &items, const QString &runningVersion,
                                        int runningBuild)
{
    std::optional<AppcastItem> newest;
    for (const AppcastItem &item : items) {
        if (!isNewer(item, runningVersion, runningBuild))
            continue;
        if (!newest || isNewer(item, *newest))
            newest = item;
    }
    return newest;
}
