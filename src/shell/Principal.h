#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <memory>

class SftpUploader;

// The program's main window: its toolbar opens every other form, each for
// one use and modally.
class TFrmPrincipal : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmPrincipal(QWidget* parent = nullptr);
    ~TFrmPrincipal() override;

    // Handlers, named after their controls.
    void FormCreate();
    void FormShow();
    void FormActivate();
    void TBaluClick();
    void ToolButton1Click();
    void TBverdatosClick();
    void TBCAL3Click();
    void TBCAL6Click();
    void TBY6Click();
    void TB9Click();
    void TBenviarClick();
    void TBsalirClick();

    // The sending of the results.
    QString conexionftpNEW();
    void Enviofinal(const QString& codigo);
    static qint64 FileSizeNEW(const QString& path);
    // Folder where the archive is written before it is uploaded.
    static QString archiveFolder();

    // Controls.
    QLabel* Lavison;
    QProgressBar* AbMeter;
    QLabel* RzLabel1;
    QStatusBar* StatusBar1;
    QToolBar* ToolBar1;
    QProgressBar* PB1;
    QToolButton* TBalu;
    QToolButton* ToolButton1;
    QToolButton* TBverdatos;
    QToolButton* TBCAL3;
    QToolButton* TBCAL6;
    QToolButton* TBY3;
    QToolButton* TBY6;
    QToolButton* TB9;
    QToolButton* TBenviar;
    QToolButton* TBsalir;

    static const char* const kCaption;

    // While a long step runs (the sending), no other work may start and the
    // window may not be closed.
    void setBusy(bool busy);
    bool busy() const { return m_busy; }

signals:
    // The window has agreed to close ("SALIR", its close box): the program ends.
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QToolButton* addToolButton(const char* name, const QString& caption, int picture,
                               void (TFrmPrincipal::*handler)());
    // Runs a form modally, then does what the window does on activation:
    // window activation differs between platforms, so it is not left to it.
    template <typename Form, typename Setup>
    void openForm(Setup setup);
    // Checks the database before it is sent; false, after telling the user,
    // when it is damaged.
    bool databaseSound();
    // The reconnect of an activation by the window system.
    void reconnectOnActivation();

    std::unique_ptr<SftpUploader> m_sftp;
    bool m_shownOnce = false;
    bool m_busy = false;
    // What the last reconnect on activation failed with; empty once one works
    // or the user starts something from the toolbar.
    QString m_activationFailure;
};

extern TFrmPrincipal* FrmPrincipal;
