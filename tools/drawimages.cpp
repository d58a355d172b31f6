// Draws every picture of the resource bundle (rc/img) so that they can be
// remade or restyled from source. Run through tools/draw-images.sh; the
// output is committed, the program is not part of the build.

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>
#include <QtMath>

#include <functional>
#include <vector>

namespace {

using DrawFunction = std::function<void(QPainter &)>;

struct Picture
{
    QString name;
    QSize size;
    DrawFunction draw;
    bool withDoubleSize = false;
};

enum class ButtonState { Normal, Hover, Pressed, Disabled };

struct ButtonColors
{
    QColor top;
    QColor bottom;
    QColor border;
    QColor glyph;
};

ButtonColors ColorsFor(ButtonState state)
{
    switch (state) {
    case ButtonState::Hover:
        return {QColor(255, 255, 255), QColor(221, 232, 251), QColor(111, 143, 196), QColor(42, 74, 128)};
    case ButtonState::Pressed:
        return {QColor(190, 207, 236), QColor(210, 223, 245), QColor(96, 126, 180), QColor(28, 56, 106)};
    case ButtonState::Disabled:
        return {QColor(244, 246, 250), QColor(236, 239, 245), QColor(196, 203, 215), QColor(178, 186, 200)};
    case ButtonState::Normal:
        break;
    }
    return {QColor(255, 255, 255), QColor(236, 241, 250), QColor(154, 171, 200), QColor(61, 90, 138)};
}

// A rounded push-button face filling the whole picture.
void DrawButtonFace(QPainter &p, const QSizeF &size, const ButtonColors &colors)
{
    const QRectF face(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);
    QLinearGradient fill(face.topLeft(), face.bottomLeft());
    fill.setColorAt(0.0, colors.top);
    fill.setColorAt(1.0, colors.bottom);
    p.setPen(QPen(colors.border, 1.0));
    p.setBrush(fill);
    p.drawRoundedRect(face, 3.0, 3.0);
}

void DrawListButton(QPainter &p, ButtonState state, bool plus)
{
    const ButtonColors colors = ColorsFor(state);
    DrawButtonFace(p, QSizeF(28, 22), colors);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(9, 10, 10, 2), colors.glyph);
    if (plus)
        p.fillRect(QRect(13, 6, 2, 10), colors.glyph);
}

// Three overlapping puffs on a flat base, the common sign for a cloud service.
QPainterPath CloudPath(const QRectF &box)
{
    const qreal w = box.width();
    const qreal h = box.height();
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(QRectF(box.left(), box.top() + h * 0.45, w, h * 0.55), h * 0.27, h * 0.27);
    path.addEllipse(QRectF(box.left() + w * 0.10, box.top() + h * 0.30, w * 0.36, h * 0.58));
    path.addEllipse(QRectF(box.left() + w * 0.30, box.top(), w * 0.46, h * 0.78));
    path.addEllipse(QRectF(box.left() + w * 0.58, box.top() + h * 0.28, w * 0.32, h * 0.56));
    return path.simplified();
}

void DrawCloudOptions(QPainter &p, ButtonState state)
{
    const ButtonColors colors = ColorsFor(state);
    DrawButtonFace(p, QSizeF(50, 28), colors);
    p.setPen(Qt::NoPen);
    p.setBrush(state == ButtonState::Pressed ? QColor(40, 88, 170) : QColor(74, 120, 194));
    p.drawPath(CloudPath(QRectF(8, 6, 24, 16)));
    // A small chevron: the button opens the experiment choices.
    QPen chevron(colors.glyph, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(chevron);
    p.setBrush(Qt::NoBrush);
    const QPointF points[] = {QPointF(36, 12), QPointF(39.5, 15.5), QPointF(43, 12)};
    p.drawPolyline(points, 3);
}

void DrawWarning(QPainter &p)
{
    QPainterPath triangle;
    triangle.moveTo(8.0, 0.5);
    triangle.lineTo(15.5, 13.5);
    triangle.lineTo(0.5, 13.5);
    triangle.closeSubpath();
    p.setPen(QPen(QColor(27, 84, 178), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(47, 111, 214));
    p.drawPath(triangle);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(7, 4, 2, 5), Qt::white);
    p.fillRect(QRect(7, 10, 2, 2), Qt::white);
}

// The largest font of the family, up to maxPixels, whose text fits width.
QFont FittingFont(const QString &text, qreal width, int maxPixels, bool bold)
{
    QFont font;
    font.setBold(bold);
    for (int pixels = maxPixels; pixels > 6; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetricsF(font).horizontalAdvance(text) <= width)
            break;
    }
    return font;
}

void DrawText(QPainter &p, const QRectF &box, const QString &text, const QFont &font,
              const QColor &color, Qt::Alignment alignment)
{
    p.setFont(font);
    p.setPen(color);
    p.drawText(box, alignment, text);
}

void DrawCloudLogo(QPainter &p)
{
    QLinearGradient fill(0, 10, 0, 40);
    fill.setColorAt(0.0, QColor(96, 150, 230));
    fill.setColorAt(1.0, QColor(38, 90, 180));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(CloudPath(QRectF(2, 11, 42, 28)));
    DrawText(p, QRectF(18, 24, 18, 14), QStringLiteral("Qx"), FittingFont(QStringLiteral("Qx"), 17, 11, true),
             Qt::white, Qt::AlignCenter);
    DrawText(p, QRectF(48, 6, 66, 20), QStringLiteral("Quorvex"),
             FittingFont(QStringLiteral("Quorvex"), 65, 17, true), QColor(28, 54, 104),
             Qt::AlignLeft | Qt::AlignBottom);
    DrawText(p, QRectF(48, 26, 66, 18), QStringLiteral("Cloud"), FittingFont(QStringLiteral("Cloud"), 65, 15, false),
             QColor(64, 116, 200), Qt::AlignLeft | Qt::AlignTop);
}

void DrawMakerLogo(QPainter &p)
{
    const QRectF emblem(1.5, 2.5, 30, 30);
    QLinearGradient fill(emblem.topLeft(), emblem.bottomRight());
    fill.setColorAt(0.0, QColor(54, 120, 220));
    fill.setColorAt(1.0, QColor(22, 62, 140));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(emblem, 7, 7);
    DrawText(p, emblem, QStringLiteral("T"), FittingFont(QStringLiteral("T"), 24, 24, true), Qt::white,
             Qt::AlignCenter);
    QFont word = FittingFont(QStringLiteral("Tavrin"), 110, 28, true);
    word.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    DrawText(p, QRectF(38, 0, 111, 35), QStringLiteral("Tavrin"), word, QColor(36, 44, 60),
             Qt::AlignLeft | Qt::AlignVCenter);
}

void DrawFlag(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 90, 96));
    p.drawRoundedRect(QRectF(6, 3, 2.5, 27), 1, 1);
    QPainterPath cloth;
    cloth.moveTo(8.5, 4);
    cloth.cubicTo(14, 1.5, 19, 6.5, 27, 4);
    cloth.lineTo(27, 17);
    cloth.cubicTo(19, 19.5, 14, 14.5, 8.5, 17);
    cloth.closeSubpath();
    QLinearGradient fill(8, 4, 27, 17);
    fill.setColorAt(0.0, QColor(230, 52, 52));
    fill.setColorAt(1.0, QColor(186, 24, 28));
    p.setPen(QPen(QColor(150, 16, 20), 0.8));
    p.setBrush(fill);
    p.drawPath(cloth);
}

void DrawSortArrow(QPainter &p, bool ascending)
{
    QPainterPath arrow;
    if (ascending) {
        arrow.moveTo(8, 4.5);
        arrow.lineTo(12.5, 10.5);
        arrow.lineTo(3.5, 10.5);
    } else {
        arrow.moveTo(3.5, 5.5);
        arrow.lineTo(12.5, 5.5);
        arrow.lineTo(8, 11.5);
    }
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(80, 80, 80));
    p.drawPath(arrow);
}

// Bell curve: mean between the two-pixel divider at x 89-90, one standard
// deviation at the dividers x 63 and x 116.
constexpr qreal bellMean = 90.0;
constexpr qreal bellSigma = 26.5;
constexpr qreal bellAxis = 62.0;
constexpr qreal bellHeight = 54.0;

qreal BellY(qreal x)
{
    const qreal z = (x - bellMean) / bellSigma;
    return bellAxis - bellHeight * qExp(-0.5 * z * z);
}

QPainterPath BellArea()
{
    QPainterPath area;
    area.moveTo(0, bellAxis);
    for (qreal x = 0; x <= 180.0; x += 0.5)
        area.lineTo(x, BellY(x));
    area.lineTo(180, bellAxis);
    area.closeSubpath();
    return area;
}

void DrawBellCurve(QPainter &p, int bands)
{
    p.fillRect(QRect(0, 0, 180, 79), Qt::white);
    // Bands in the order of the bits: below -s, -s to mean, mean to +s, above +s.
    const QRectF bandRects[] = {QRectF(0, 0, 63, bellAxis), QRectF(64, 0, 25, bellAxis),
                                QRectF(91, 0, 25, bellAxis), QRectF(117, 0, 63, bellAxis)};
    const QPainterPath area = BellArea();
    for (int bit = 0; bit < 4; ++bit) {
        if (!(bands & (1 << bit)))
            continue;
        QPainterPath band;
        band.addRect(bandRects[bit]);
        p.fillPath(area.intersected(band), QColor(224, 233, 255));
    }

    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor divider(120, 130, 150);
    p.fillRect(QRect(63, qFloor(BellY(63.5)), 1, 66 - qFloor(BellY(63.5))), divider);
    p.fillRect(QRect(89, qFloor(BellY(90.0)), 2, 66 - qFloor(BellY(90.0))), divider);
    p.fillRect(QRect(116, qFloor(BellY(116.5)), 1, 66 - qFloor(BellY(116.5))), divider);
    p.fillRect(QRect(0, int(bellAxis), 180, 1), QColor(85, 85, 85));

    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath curve;
    curve.moveTo(0, BellY(0));
    for (qreal x = 0.5; x <= 180.0; x += 0.5)
        curve.lineTo(x, BellY(x));
    p.strokePath(curve, QPen(QColor(42, 77, 143), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));

    QFont font;
    font.setPixelSize(11);
    const QColor text(51, 51, 51);
    DrawText(p, QRectF(43.5, 65, 40, 14), QStringLiteral("(a\u2212s)"), font, text, Qt::AlignCenter);
    DrawText(p, QRectF(80, 65, 20, 14), QStringLiteral("a"), font, text, Qt::AlignCenter);
    DrawText(p, QRectF(96.5, 65, 40, 14), QStringLiteral("(a+s)"), font, text, Qt::AlignCenter);
}

std::vector<Picture> AllPictures()
{
    std::vector<Picture> pictures = {
        {"icon_lb_new_std", {28, 22}, [](QPainter &p) { DrawListButton(p, ButtonState::Normal, true); }},
        {"icon_lb_new_pressed", {28, 22}, [](QPainter &p) { DrawListButton(p, ButtonState::Pressed, true); }},
        {"icon_lb_delete_std", {28, 22}, [](QPainter &p) { DrawListButton(p, ButtonState::Normal, false); }},
        {"icon_lb_delete_disabled", {28, 22}, [](QPainter &p) { DrawListButton(p, ButtonState::Disabled, false); }},
        {"icon_lb_delete_hover", {28, 22}, [](QPainter &p) { DrawListButton(p, ButtonState::Hover, false); }},
        {"icon_lb_delete_pressed", {28, 22}, [](QPainter &p) { DrawListButton(p, ButtonState::Pressed, false); }},
        {"icon_cloud_options_std", {50, 28}, [](QPainter &p) { DrawCloudOptions(p, ButtonState::Normal); }, true},
        {"icon_cloud_options_hover", {50, 28}, [](QPainter &p) { DrawCloudOptions(p, ButtonState::Hover); }, true},
        {"icon_cloud_options_pressed", {50, 28}, [](QPainter &p) { DrawCloudOptions(p, ButtonState::Pressed); },
         true},
        {"warning_blue_w16", {16, 14}, DrawWarning},
        {"qx_cloud", {114, 50}, DrawCloudLogo},
        {"tavrin", {149, 35}, DrawMakerLogo},
        {"flag", {32, 32}, DrawFlag},
        {"ascending", {16, 16}, [](QPainter &p) { DrawSortArrow(p, true); }},
        {"descending", {16, 16}, [](QPainter &p) { DrawSortArrow(p, false); }},
    };
    for (int bands = 0; bands < 16; ++bands)
        pictures.push_back({QStringLiteral("bellcurve%1").arg(bands), {180, 79},
                            [bands](QPainter &p) { DrawBellCurve(p, bands); }});
    return pictures;
}

QImage Render(const Picture &picture, int scale)
{
    QImage image(picture.size * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.scale(scale, scale);
    picture.draw(painter);
    painter.end();
    return image;
}

bool Save(const QImage &image, const QDir &folder, const QString &fileName)
{
    const QString path = folder.filePath(fileName);
    if (image.save(path, "PNG"))
        return true;
    QTextStream(stderr) << "cannot write " << path << '\n';
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QDir folder(arguments.size() > 1 ? arguments.at(1) : QStringLiteral("rc/img"));
    if (!folder.mkpath(QStringLiteral("."))) {
        QTextStream(stderr) << "cannot create " << folder.path() << '\n';
        return 1;
    }

    bool ok = true;
    for (const Picture &picture : AllPictures()) {
        ok = Save(Render(picture, 1), folder, picture.name + QStringLiteral(".png")) && ok;
        if (picture.withDoubleSize)
            ok = Save(Render(picture, 2), folder, picture.name + QStringLiteral("@2x.png")) && ok;
    }
    return ok ? 0 : 1;
}
