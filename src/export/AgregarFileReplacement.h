#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace agregar::exporting {

// A complete new file waiting to take its target's place.
struct StagedFile
{
    QString target; // the file's path in the output folder
    QString staged; // the new file: beside the target, or outside the folder when written in place
};

// Told after each step of a replacement, with the number of steps done: where a test strikes.
using ReplacementObserver = std::function<void(int stepsDone)>;

// The new files of a run take their places as one step. A journal names every file before the
// first one is touched, so that a failure, an interrupt or a killed program leaves the folder
// holding exactly the older set or exactly the new one. Every target is checked before any is
// touched. Both throw FileError once they have undone what they did; the text ends by telling
// what the folder holds.

// By renames: each older file is moved aside under a temporary name, then each new one is renamed
// to its final name, and the older ones are deleted only once all are in place. A replaced file
// keeps its mode; it becomes the running user's, as with any program that saves a file safely.
void replaceByRenames(
    const QString &folder, const QList<StagedFile> &files, const ReplacementObserver &observer);

// For a folder that refuses new files: every target must exist already. Their contents are copied
// to the staging folder (outside the output folder), then each target is overwritten with its new
// contents; on a failure the copies are written back. The files keep their owner and mode.
void overwriteInPlace(const QString &folder, const QString &staging, const QList<StagedFile> &files,
    const ReplacementObserver &observer);

// What an interrupted run left in the folder, or in one of the places its staging folder may be, is
// undone, or finished when the new set was already complete; temporary files of unfinished runs are
// removed. Returns what was found, told for the user; empty when nothing was. Throws FileError when
// it cannot be undone.
QStringList recoverReplacement(const QString &folder, const QStringList &stagingPlaces);

// A file made and removed at once to learn whether the folder takes new files; one that a killed
// run left is removed by the next run's recovery.
QString probeNameIn(const QString &folder);
// The temporary name of a new file beside its target, as the recovery recognises it.
QString stagedNameBeside(const QString &target);
// Removes the staging folder, unless it holds the only copies of older files that a failed
// replacement could not write back.
void discardStaging(const QString &staging);
// The sentence that ends the text of a failure that left the folder as it was.
QString folderUnchangedNote();

} // namespace agregar::exporting
