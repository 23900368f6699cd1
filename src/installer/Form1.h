#pragma once

#include <QDateTime>
#include <QLabel>
#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

// The installer's only window: it creates the installation folder and copies
// the delivered database and the program files into it from the staging
// folder. It closes by itself when everything went well; after a failure it
// stays open, so that the user can read what went wrong, until it is closed.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);

    // The memo's lines are also written to standard output, for the set-up's log.
    QLabel* Label1;
    QPlainTextEdit* Memo1;

    // True once a step of the run has failed; the program then ends with a
    // non-zero status.
    bool failed() const { return m_failed; }

    // File names of the programs on this platform.
    static QString programFileName(const QString& base);

    // Name under which the installed database is kept before it is replaced:
    // dated, and not ending in ".ABS", so that the send never packs it.
    static QString backupFileName(const QString& tableName, const QDateTime& when);

    void FormActivate();
    void saberpathycodigo();
    void ARRANCA();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void addLine(const QString& line);
    void fail(const QString& line);
    bool copyTable(const QString& entry);
    void copyProgramFile(const QString& fileName);

    QString m_installDir;
    QString m_stagingDir;
    // Why the settings allow no installation at all; empty when they do.
    QString m_refusal;
    bool m_started = false;
    bool m_working = false;
    bool m_failed = false;
};
