// Build step: decodes the committed compass face PNGs into the pixels the
// main window shows, written out as C++ arrays, so that start-up runs no PNG
// decoder and keeps no second copy of the face.
//   face_pixels <out.cpp> <compass_face.png> <compass_face@2x.png>
#include "compass/FacePixels.h"

#include <QImage>
#include <QImageReader>

#include <cstdio>
#include <string>

namespace {

bool Fail(const char* path, const QString& why)
{
    std::fprintf(stderr, "face_pixels: %s: %s\n", path, qPrintable(why));
    return false;
}

// One array of the face's rows, top row first, with no padding: what
// QImage::Format_RGB32 holds, in this machine's byte order.
bool WriteFace(std::string& out, const char* name, const char* png, int scale, const char* attributes)
{
    QImageReader reader(QString::fromLocal8Bit(png), "png");
    QImage image = reader.read();
    if (image.isNull())
        return Fail(png, reader.errorString());
    // The size is part of the window's layout: a face redrawn at another
    // size fails the build rather than being shown cut or padded.
    const QSize expected(kCompassFaceWidth * scale, kCompassFaceHeight * scale);
    if (image.size() != expected)
        return Fail(png, QStringLiteral("%1x%2, the layout needs %3x%4")
                             .arg(image.width())
                             .arg(image.height())
                             .arg(expected.width())
                             .arg(expected.height()));
    // The face is drawn opaque; a transparent one would need another format.
    if (image.hasAlphaChannel())
        return Fail(png, QStringLiteral("has an alpha channel"));
    image.convertTo(QImage::Format_RGB32);

    out += "alignas(16) extern const unsigned char ";
    out += attributes;
    out += name;
    out += "[] =\n\"";
    int column = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int i = 0; i < image.width() * 4; ++i) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%o", row[i]);
            out += escape;
            if (++column == 64) {
                out += "\"\n\"";
                column = 0;
            }
        }
    }
    out += "\";\n\n";
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: face_pixels <out.cpp> <compass_face.png> <compass_face@2x.png>\n");
        return 2;
    }
    // The face for dense screens is the bulk of the program's data, and at
    // one scale it is never read. In a section of its own it lies past the
    // data that every start-up reads, so the Linux kernel, which maps a
    // file's pages in blocks around each one read, does not map it alongside.
    // Windows maps a program page by page and has no use for it (nor do its
    // object files allow such an alignment).
    std::string out = "// Made by face_pixels from the compass face PNGs at build time.\n"
                      "#include \"compass/FacePixels.h\"\n\n"
                      "#ifdef __ELF__\n"
                      "#define TALVANE_APART __attribute__((section(\"talvane_face_2x\"), aligned(65536)))\n"
                      "#else\n"
                      "#define TALVANE_APART\n"
                      "#endif\n\n";
    if (!WriteFace(out, "kCompassFacePixels", argv[2], 1, "") ||
        !WriteFace(out, "kCompassFacePixels2x", argv[3], 2, "TALVANE_APART "))
        return 1;
    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file || std::fwrite(out.data(), 1, out.size(), file) != out.size() || std::fclose(file) != 0) {
        std::perror(argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
