#pragma once

#include "host/ui/MessageBoxes.h"

#include <QStringList>
#include <functional>

namespace agregar::testing {

// Installed for the life of a test: records every box and answers questions from a queue
// (No when the queue is empty).
class RecordingMessageBoxes : public ui::MessageBoxes
{
public:
    RecordingMessageBoxes() { install(this); }
    ~RecordingMessageBoxes() override { install(nullptr); }

    QStringList shown; // "W: text", "I: text", "E: text", "Q: text"
    QList<bool> answers; // answers to the next questions, in order
    std::function<void()> whileAsking; // runs while a question is up, as if the user took a while

    bool askYesNo(QWidget *, const QString &text) override
    {
        shown << QStringLiteral("Q: ") + text;
        if (whileAsking)
            whileAsking();
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    void show(QWidget *, Kind kind, const QString &text) override
    {
        static const char *prefixes[] = { "W: ", "I: ", "E: " };
        shown << QString::fromLatin1(prefixes[int(kind)]) + text;
    }
};

} // namespace agregar::testing
