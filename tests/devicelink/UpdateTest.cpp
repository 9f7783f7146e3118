#include "DeviceLinkFixture.h"
#include "support/FileSystemEntries.h"
#include "support/TempFolder.h"

namespace
{
    Bytes longMessage (size_t length)
    {
        Bytes message (length, 0x11);
        message.front() = 0xF0;
        message.back() = 0xF7;
        return message;
    }

    struct UpdateCase
    {
        const char* name;
        Bytes file;
        std::vector<Bytes> expectedMessages;
    };

    const UpdateCase updateCases[] = {
        { "bytes between messages are skipped", { 0xF0, 0x01, 0xF7, 0x33, 0xF0, 0x02, 0x03, 0xF7 },
          { { 0xF0, 0x01, 0xF7 }, { 0xF0, 0x02, 0x03, 0xF7 } } },
        { "an F0 inside a message belongs to it", { 0xF0, 0x05, 0xF0, 0x06, 0xF7 },
          { { 0xF0, 0x05, 0xF0, 0x06, 0xF7 } } },
        { "bytes after the last F7 are ignored", { 0x10, 0xF0, 0x01, 0xF7, 0x20, 0x30 }, { { 0xF0, 0x01, 0xF7 } } },
        { "an unterminated message is not sent", { 0xF0, 0x01, 0xF7, 0xF0, 0x02, 0x03 }, { { 0xF0, 0x01, 0xF7 } } },
        { "a message longer than 1024 bytes goes out whole", joined ({ longMessage (1025), longMessage (3000) }),
          { longMessage (1025), longMessage (3000) } },
        { "an empty file", {}, {} },
        { "a file without F0", { 0x01, 0x02, 0xF7 }, {} },
        { "the shortest message", { 0xF0, 0xF7 }, { { 0xF0, 0xF7 } } },
    };
}

class UpdateTest : public DeviceLinkFixture
{
protected:
    juce::File writeFile (const Bytes& bytes)
    {
        const auto file = folder.getChildFile ("update.syx");
        // replaceWithData removes the file when given nothing
        EXPECT_TRUE (bytes.empty() ? file.deleteFile() && file.create().wasOk()
                                   : file.replaceWithData (bytes.data(), bytes.size()));
        return file;
    }

    const TempFolder temp;
    const juce::File folder = temp.folder;
};

TEST_F (UpdateTest, EachMessageOfTheFileGoesOutUnchangedWithItsPauseThenTheBox)
{
    link->setMidiOutput (0);
    ASSERT_TRUE (folder.isDirectory());

    for (const auto& c : updateCases)
    {
        SCOPED_TRACE (c.name);
        ports->clearSentMessages();
        pauses.clear();
        prompts.messages.clear();

        link->SendUpdateFile (writeFile (c.file));

        EXPECT_EQ (sentToDevice(), c.expectedMessages);
        EXPECT_EQ (pauses, std::vector<juce::uint64> (c.expectedMessages.size(), 400000));
        EXPECT_TRUE (prompts.showedOnly ("Info", "Update Complete"));
    }
}

TEST_F (UpdateTest, TheCommandChannelPlaysNoPart)
{
    link->setMidiOutput (0);
    ASSERT_TRUE (folder.isDirectory());

    for (int channel : { 0, 16 })
    {
        ports->clearSentMessages();
        link->setCommandChannel (channel);

        link->SendUpdateFile (writeFile ({ 0xF0, 0x62, 0x02, 0x06, 0x00, 0xF7 }));

        EXPECT_EQ (sentToDevice(), (std::vector<Bytes> { { 0xF0, 0x62, 0x02, 0x06, 0x00, 0xF7 } }));
    }
}

TEST_F (UpdateTest, AFileThatCannotBeReadSendsNothingAndSaysSo)
{
    link->setMidiOutput (0);
    ASSERT_TRUE (folder.isDirectory());

    // Only a regular file is read: a pipe would hold up the window, a device never end.
    ASSERT_TRUE (FileSystemEntries::makeNamedPipe (folder.getChildFile ("pipe.syx")));
    const FileSystemEntries::SocketFile socket (folder.getChildFile ("socket.syx"));
    ASSERT_TRUE (socket.made);

    for (const auto& file : { folder.getChildFile ("missing.syx"), folder, folder.getChildFile ("pipe.syx"),
                              folder.getChildFile ("socket.syx"), juce::File ("/dev/zero") })
    {
        SCOPED_TRACE (file.getFullPathName());
        prompts.messages.clear();

        EXPECT_TRUE (FileSystemEntries::returnsWithoutAWriter (file, [&] { link->SendUpdateFile (file); }))
            << "the read waited for a writer";

        EXPECT_TRUE (sentToDevice().empty());
        EXPECT_TRUE (pauses.empty());
        EXPECT_TRUE (prompts.showedOnly ("Error", "Cannot Read Update File"));
    }
}

TEST_F (UpdateTest, WithoutOutputNothingIsSentNothingPausesAndTheBoxSaysSo)
{
    ASSERT_TRUE (folder.isDirectory());

    link->SendUpdateFile (writeFile ({ 0xF0, 0x01, 0xF7, 0xF0, 0x02, 0xF7 }));

    EXPECT_TRUE (pauses.empty());
    EXPECT_EQ (ports->getOpenOutputCount(), 0);
    EXPECT_TRUE (prompts.showedOnly ("Error", "No MIDI Output Open"));
}
