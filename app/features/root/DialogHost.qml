import QtQuick
import QtQuick.Controls.Basic
import Morvex.Navigation
import Morvex.Root
import Morvex.Widgets

// Opens the dialogs that the navigation service asks for: named dialogs through the table of
// dialog views, and the one-button alert. Every dialog is a route of the log while it is open.
Item {
    id: host

    property var openDialogs: []
    // What lies under the dialogs (the pages, not the pop-up layer): a dialog that blurs what is
    // behind it and declares a "backdrop" gets it.
    property Item backdrop: null

    function track(dialog: Popup) {
        host.openDialogs = host.openDialogs.concat([dialog])
        dialog.closed.connect(() => {
            const rest = []
            for (let i = 0; i < host.openDialogs.length; ++i) {
                if (host.openDialogs[i] !== dialog)
                    rest.push(host.openDialogs[i])
            }
            host.openDialogs = rest
            MyApp.dialogClosed()
            dialog.destroy()
        })
        dialog.open()
        MyApp.dialogOpened()
    }

    function giveBackdrop(dialog: var) {
        if (dialog.backdrop !== undefined)
            dialog.backdrop = host.backdrop
    }

    function showNamed(name: string, args: var) {
        const component = Dialogs.hasView(name) ? Qt.createComponent(Dialogs.viewFor(name)) : null
        if (!component || component.status !== Component.Ready) {
            Dialogs.reportMissing(name, component ? component.errorString() : "")
            return
        }
        const properties = Object.assign({ parent: host }, args)
        const dialog = component.createObject(host, properties) as Popup
        if (!dialog) {
            Dialogs.reportMissing(name, component.errorString())
            return
        }
        host.giveBackdrop(dialog)
        track(dialog)
    }

    Component {
        id: alertView
        AlertDialog {}
    }

    Connections {
        target: Nav
        function onDialogRequested(name: string, args: var) { host.showNamed(name, args) }
        function onAlertRequested(title: string, text: string, button: string) {
            host.track(alertView.createObject(host, { parent: host, title: title, text: text, button: button }) as Popup)
        }
        function onDialogsClosed() {
            const open = host.openDialogs.slice()
            for (let i = 0; i < open.length; ++i)
                (open[i] as Popup).close()
        }
    }
}
