#include "dialogs/widgets/themes.h"

#include "fileio/inifile.h"

#include <QApplication>
#include <QEvent>
#include <QProgressBar>
#include <QStyle>
#include <QStyleFactory>
#include <QToolTip>

#include <algorithm>
#include <memory>

namespace vek {

namespace {

// The name of the style applied last; empty until one is.
QString GActiveStyle;

// The bar of the gauge under Qt's own styles, as the program always had it.
constexpr QRgb kStandardGauge = 0xff1fa81f;

const TTheme* FindTheme(const QString& name)
{
    for (const TTheme& t : Themes())
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// The Qt style of that name as Qt spells it, or empty.
QString FindQtStyle(const QString& name)
{
    for (const QString& key : QStyleFactory::keys())
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return key;
    return {};
}

// Sets the bar colour of its gauge whenever the application's palette
// changes; goes with the gauge.
class TGaugeColour : public QObject {
public:
    explicit TGaugeColour(QProgressBar& gauge) : QObject(&gauge), FGauge(gauge)
    {
        apply();
        qApp->installEventFilter(this);
    }

    void apply()
    {
        // Only the bar's role is the gauge's own; the rest follows the style.
        QPalette p = FGauge.palette();
        p.setResolveMask(0);
        p.setColor(QPalette::Highlight, GaugeColour());
        FGauge.setPalette(p);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
            apply();
        return false;
    }

private:
    QProgressBar& FGauge;
};

} // namespace

const std::vector<TTheme>& Themes()
{
    // window, windowText, base, alternateBase, text, placeholderText, button,
    // buttonText, highlight, highlightedText, toolTipBase, toolTipText, link,
    // linkVisited, disabledText, gauge
    static const std::vector<TTheme> themes = {
        // Light and cool: pale blue-grey faces, white fields, a calm blue.
        {"Iceberg Classico", "Fusion",
            {0xffdde6ee, 0xff17232e, 0xffffffff, 0xffeef3f7, 0xff15202b, 0xff6f7d8a, 0xffe8eef3, 0xff17232e, 0xff3b77b0,
                0xffffffff, 0xfff7fafc, 0xff17232e, 0xff1d5fa0, 0xff6a4c93, 0xff6e7a87, 0xff2f9e44}},
        // The same ice by night: slate faces, near-black fields, light text.
        {"Iceberg Notturno", "Fusion",
            {0xff222a33, 0xffdbe4ec, 0xff181e25, 0xff1f262e, 0xffe2e9f0, 0xff7d8a97, 0xff2c3540, 0xffdbe4ec, 0xff3572b3,
                0xffffffff, 0xff2c3540, 0xffe2e9f0, 0xff7db4ea, 0xffb49de0, 0xff7f8b98, 0xff45b854}},
        // Light and warm: sand faces, cream fields, a terracotta highlight.
        {"Sabbia Calda", "Fusion",
            {0xffece4d6, 0xff2d2418, 0xfffffcf6, 0xfff5efe4, 0xff2a2217, 0xff85796a, 0xfff1eadf, 0xff2d2418, 0xffa5562b,
                0xffffffff, 0xfffffaf0, 0xff2d2418, 0xff8c4a14, 0xff6d4a8a, 0xff857a6b, 0xff3f9a35}},
    };
    return themes;
}

QPalette ThemePalette(const TThemeColours& c)
{
    QPalette p;
    const QColor button(c.button);
    const std::pair<QPalette::ColorRole, QColor> roles[] = {
        {QPalette::Window, QColor(c.window)},
        {QPalette::WindowText, QColor(c.windowText)},
        {QPalette::Base, QColor(c.base)},
        {QPalette::AlternateBase, QColor(c.alternateBase)},
        {QPalette::Text, QColor(c.text)},
        {QPalette::PlaceholderText, QColor(c.placeholderText)},
        {QPalette::Button, button},
        {QPalette::ButtonText, QColor(c.buttonText)},
        {QPalette::BrightText, QColor(Qt::white)},
        {QPalette::Highlight, QColor(c.highlight)},
        {QPalette::HighlightedText, QColor(c.highlightedText)},
        {QPalette::ToolTipBase, QColor(c.toolTipBase)},
        {QPalette::ToolTipText, QColor(c.toolTipText)},
        {QPalette::Link, QColor(c.link)},
        {QPalette::LinkVisited, QColor(c.linkVisited)},
        // The bevels, from the button face as Qt derives them.
        {QPalette::Light, button.lighter(150)},
        {QPalette::Midlight, button.lighter(125)},
        {QPalette::Mid, button.darker(150)},
        {QPalette::Dark, button.darker(200)},
        {QPalette::Shadow, QColor(Qt::black)},
    };
    for (const auto& [role, colour] : roles)
        p.setColor(role, colour); // every colour group
    // Disabled controls: their text dimmed but readable, their fields like
    // the window, a selection without colour.
    const QColor disabled(c.disabledText);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
             QPalette::HighlightedText, QPalette::PlaceholderText})
        p.setColor(QPalette::Disabled, role, disabled);
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(c.window));
    p.setColor(QPalette::Disabled, QPalette::Highlight, button.darker(115));
    return p;
}

QStringList AvailableStyles()
{
    QStringList names;
    for (const TTheme& t : Themes())
        if (!FindQtStyle(QLatin1String(t.style)).isEmpty())
            names << QLatin1String(t.name);
    for (const QString& key : QStyleFactory::keys())
        if (!FindTheme(key))
            names << key;
    std::sort(names.begin(), names.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

std::optional<QPalette> StylePalette(const QString& name)
{
    if (const TTheme* theme = FindTheme(name))
        return ThemePalette(theme->colours);
    const QString key = FindQtStyle(name);
    if (key.isEmpty())
        return std::nullopt;
    const std::unique_ptr<QStyle> style(QStyleFactory::create(key));
    if (!style)
        return std::nullopt;
    return style->standardPalette();
}

bool ApplyStyle(const QString& name)
{
    const TTheme* theme = FindTheme(name);
    const QString key = FindQtStyle(theme ? QLatin1String(theme->style) : name);
    if (key.isEmpty())
        return false;
    // Styling every window again is slow: a theme on the same Qt style only
    // changes the palette.
    if (QApplication::style()->name().compare(key, Qt::CaseInsensitive) != 0) {
        QStyle* style = QStyleFactory::create(key);
        if (!style)
            return false;
        QApplication::setStyle(style); // the application owns it
    }
    GActiveStyle = theme ? QLatin1String(theme->name) : key;
    const QPalette palette = theme ? ThemePalette(theme->colours) : QApplication::style()->standardPalette();
    QApplication::setPalette(palette);
    // Tool tips keep the palette they first had unless told.
    QToolTip::setPalette(palette);
    return true;
}

QString ApplyStoredStyle(const std::string& name)
{
    if (name.empty() || !ApplyStyle(QString::fromStdString(name)))
        ApplyStyle(QLatin1String(kDefaultStyle));
    return ActiveStyleName();
}

QString ActiveStyleName()
{
    if (!GActiveStyle.isEmpty())
        return GActiveStyle;
    // Nothing applied yet: the Qt style the program started with.
    const QString key = FindQtStyle(QApplication::style()->name());
    return key.isEmpty() ? QApplication::style()->name() : key;
}

QColor GaugeColour()
{
    const TTheme* theme = FindTheme(ActiveStyleName());
    return QColor(theme ? theme->colours.gauge : kStandardGauge);
}

void FollowGaugeColour(QProgressBar& gauge) { new TGaugeColour(gauge); }

std::string StoreActiveStyle(TIniFile* settings, std::string& styleName)
{
    styleName = ActiveStyleName().toStdString();
    if (!settings)
        return {};
    settings->WriteString("Style", "Name", styleName);
    return settings->takeError();
}

} // namespace vek
