// Every damaged picture of tools/HostileBmps.cpp, put in a working folder
// as ColorMap.bmp and opened by the real windows as start-up opens them.
// The files are read back from disk, with the manifest the generator
// writes, so what is checked is exactly what make_hostile_bmps hands out.
#include "app/Program.h"
#include "app/TForm1.h"
#include "map/TMapImage.h"
#include "support/DataFolder.h"
#include "support/Modal.h"
#include "support/Pointer.h"
#include "support/SameTables.h"
#include "tools/HostileBmps.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ManifestLine {
    std::string file;
    std::string what;
    std::string expected;
};

std::vector<ManifestLine> ReadManifest(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // the header line
    std::vector<ManifestLine> out;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        ManifestLine m;
        std::getline(fields, m.file, '\t');
        std::getline(fields, m.what, '\t');
        std::getline(fields, m.expected, '\t');
        out.push_back(m);
    }
    return out;
}

bool IsKnownMessage(const std::string& text)
{
    static const QRegularExpression tooLarge(
        QStringLiteral("^Bitmap image of [1-9][0-9]* x [1-9][0-9]* pixels is too large\\.$"));
    return text == kBmpNotValid || text == kBmpReadError || text == kBmpNoBox ||
           tooLarge.match(QString::fromStdString(text)).hasMatch();
}

TEST(HostileBmp, EachDamagedPictureGivesItsOneBoxAndTheProgramGoesOn)
{
    TempDir generated;
    WriteHostileBmps(generated.path(), HostileBmps());
    const std::vector<ManifestLine> manifest = ReadManifest(generated.path() / "cases.tsv");
    ASSERT_EQ(manifest.size(), HostileBmps().size()) << "the manifest lists every picture once";

    DataFolder folder;
    Globals reference;
    {
        ModalAnswerer answer;
        TForm1 form1(reference);
        ASSERT_TRUE(answer.seen().isEmpty());
    }

    for (const ManifestLine& c : manifest) {
        SCOPED_TRACE(c.file + ": " + c.what);
        ASSERT_TRUE(IsKnownMessage(c.expected)) << c.expected;
        // Removed first: MinGW's copy_file leaves an existing file as it is,
        // overwrite_existing or not.
        std::filesystem::remove(folder.path() / "ColorMap.bmp");
        std::filesystem::copy_file(generated.path() / c.file, folder.path() / "ColorMap.bmp");

        ModalAnswerer answer;
        Program program;
        const QList<SeenBox> boxes = answer.seen();
        TForm1& form1 = program.form1();
        TForm2& form2 = program.form2();
        const Globals& g = program.globals();

        if (c.expected == kBmpNoBox) {
            EXPECT_TRUE(boxes.isEmpty()) << boxes.value(0).text.toStdString();
        } else {
            EXPECT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes.value(0).text.toStdString(), c.expected);
            EXPECT_EQ(boxes.value(0).title, "Talvane");
            EXPECT_EQ(boxes.value(0).icon, QMessageBox::Critical);
            EXPECT_TRUE(form2.MapBitmap.isNull());
            EXPECT_TRUE(form2.Image1->picture().isNull());
        }
        EXPECT_TRUE(SameTables(g, reference));

        // Then a whole route, picked on the map and computed, with no box.
        form1.show();
        form1.Button1Click();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form2));
        // A picture refused at start-up is not read again when the window
        // first shows: no second box (counted below), and no picture.
        if (c.expected == kBmpNoBox) {
            EXPECT_EQ(form2.Image1->picture().size(), QSize(1149, 741));
        } else {
            EXPECT_TRUE(form2.Image1->picture().isNull());
        }
        MoveTo(form2.Image1, {100, 100});
        QTest::mouseClick(form2.Image1, Qt::LeftButton, {}, {100, 100});
        EXPECT_EQ(form1.FromEdit->text(), "Selected From Map");
        EXPECT_EQ(form1.FromXEdit->text(), "20432");  // pixel 101 of the map
        MoveTo(form2.Image1, {400, 300});
        QTest::mouseClick(form2.Image1, Qt::LeftButton, {}, {400, 300});
        EXPECT_EQ(form1.ToEdit->text(), "Selected From Map");
        ASSERT_TRUE(form1.ComputeButton->isEnabled());
        QTest::mouseClick(form1.ComputeButton, Qt::LeftButton);
        EXPECT_FALSE(form1.HeadingLabel->text().isEmpty());
        EXPECT_NE(form1.KilometerEdit->text(), "0");
        EXPECT_EQ(answer.seen().size(), boxes.size());
        EXPECT_TRUE(SameTables(g, reference));
        form2.close();
    }
}

}  // namespace
