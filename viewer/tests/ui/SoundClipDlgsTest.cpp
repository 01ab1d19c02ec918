/*
 * Drives the record and play dialogs for sound clips and the function that names the clip file,
 * whether or not the machine has sound hardware. The fixture points the user's cache folder at a
 * temporary one for each test, so the clip path belongs to that test alone. The play test writes a
 * silent WAVE file at that path, builds the dialog and runs the event loop until the length shows.
 * Checks that depend on a device ask the machine what it has and expect the matching buttons and
 * labels.
 */
#include "viewer/ui/SoundClipDlgs.h"

#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QFile>
#include <QLabel>
#include <QMediaDevices>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstring>

#include "foundation/base/ModuleResources.h"
#include "foundation/lang/HvxLang.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

class SoundClipDlgsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The test machine has no sound device, on which the GStreamer backend cannot even open a
        // clip; the FFmpeg backend reads it without one.
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        orbenta::testing::TestApp();
        // The language manager is shared by the whole test program, so a suite that finds it
        // active leaves it as it is.
        if (GlobalLangManager->IsActive()) return;
        GlobalLangManager->SetLangId(9);
        GlobalLangManager->AddResourceSection("glob", HInstance());
        GlobalLangManager->SetActive(true);
    }
    void SetUp() override { qputenv("XDG_CACHE_HOME", cache.path().toUtf8()); }
    void TearDown() override { qunsetenv("XDG_CACHE_HOME"); }
    QTemporaryDir cache;
};

// A mono 8 kHz 16-bit clip of Seconds seconds of silence.
void WriteWave(const QString& Name, double Seconds)
{
    // For 1.5 seconds this gives 12000 samples, 24000 data bytes and a RIFF size of 24036, where
    // 36 counts the header bytes after the size field.
    const uint32_t rate = 8000, samples = static_cast<uint32_t>(rate * Seconds), data = samples * 2;
    QByteArray wave;
    const auto u32 = [&](uint32_t v) { wave.append(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](uint16_t v) { wave.append(reinterpret_cast<const char*>(&v), 2); };
    wave.append("RIFF");
    u32(36 + data);
    wave.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wave.append("data");
    u32(data);
    wave.append(QByteArray(static_cast<int>(data), '\0'));
    QFile file(Name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(wave);
}

TEST_F(SoundClipDlgsTest, TheClipLivesInTheUsersCacheFolder)
{
    EXPECT_TRUE(SoundClipFile().startsWith(cache.path() + "/"));
    EXPECT_TRUE(SoundClipFile().endsWith("/a.wav"));
}

TEST_F(SoundClipDlgsTest, RecordDialogOffersOnlyRecording)
{
    Tsndcliprec dialog;
    EXPECT_EQ("Record sound clip", dialog.windowTitle());
    for (QPushButton* button : {dialog.Player.PlayBtn, dialog.Player.PauseBtn, dialog.Player.StopBtn, dialog.Player.BackBtn})
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    if (QMediaDevices::defaultAudioInput().isNull()) {
        EXPECT_FALSE(dialog.Player.RecordBtn->isEnabled());
        EXPECT_EQ("No audio input device: sound clips cannot be recorded.", dialog.StatusLabel->text());
    } else {
        EXPECT_TRUE(dialog.Player.RecordBtn->isEnabled());
    }
    EXPECT_EQ("OK", dialog.OKBtn->text());
}

TEST_F(SoundClipDlgsTest, PlayDialogShowsTheClipsLength)
{
    WriteWave(SoundClipFile(), 1.5);
    Tsndclipplay dialog;
    EXPECT_EQ("Play sound clip", dialog.windowTitle());
    EXPECT_EQ("Status:", dialog.StatusCaption->text());
    EXPECT_EQ("&Close", dialog.CloseBtn->text());
    // The clip is read while events run, so the text has to be waited for before it can be
    // compared.
    ASSERT_TRUE(orbenta::testing::ProcessEventsUntil([&] { return !dialog.StatusLabel->text().isEmpty(); }));
    EXPECT_EQ("Length=1.5s", dialog.StatusLabel->text());
    const bool device = !QMediaDevices::defaultAudioOutput().isNull();
    EXPECT_EQ(device, dialog.Player.PlayBtn->isEnabled());
    // The dialog is never shown, so isVisible would be false in either case; isHidden tells
    // whether the label itself was hidden.
    EXPECT_EQ(!device, !dialog.DeviceLabel->isHidden());
}

}  // namespace
}  // namespace orbenta
