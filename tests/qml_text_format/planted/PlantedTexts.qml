// Every way a view could draw a member's text as markup (each line marked "unsafe" must be
// reported), next to the safe forms of the same (which must not be).
import QtQuick
import QtQuick.Controls.Basic

Item {
    id: root
    property var member: ({ name: "a<img src=http://127.0.0.1:1/x.png>", bio: "<font size=7>b</font>" })
    property string ownHtml: "<b>ours</b>"

    component NameLine: Text {
        font.bold: true
    }
    component PlainNameLine: Text {
        textFormat: Text.PlainText
    }
    component Caption: Item {
        property alias caption: captionText.text
        Text { id: captionText }
    }
    component PlainCaption: Item {
        property alias caption: plainCaptionText.text
        Text { id: plainCaptionText; textFormat: Text.PlainText }
    }

    Column {
        // The unsafe forms.
        Text { text: root.member.name } // unsafe
        Label {
            text: "Hello " + root.member.name // unsafe
        }
        Text {
            text: root.member.bio // unsafe
            textFormat: Text.AutoText
        }
        NameLine { text: root.member.name } // unsafe
        Caption { caption: root.member.name } // unsafe
        Button { text: root.member.name } // unsafe
        MenuItem { text: root.member.name } // unsafe
        Rectangle {
            ToolTip.text: root.member.bio // unsafe
        }
        Dialog { title: root.member.name } // unsafe
        ComboBox { model: [root.member.name] } // unsafe
        Text {
            id: later
            Component.onCompleted: later.text = root.member.name // unsafe
        }

        // The same texts drawn safely, and the project's own texts.
        Text { text: root.member.name; textFormat: Text.PlainText }
        Label {
            text: "Hello " + root.member.name
            textFormat: Text.PlainText
        }
        Text { text: root.ownHtml; textFormat: Text.RichText }
        PlainNameLine { text: root.member.name }
        NameLine { text: root.member.name; textFormat: Text.PlainText }
        PlainCaption { caption: root.member.name }
        Button {
            id: plainButton
            text: root.member.name
            contentItem: Text { text: plainButton.text; textFormat: Text.PlainText }
        }
        TextEdit { text: root.member.bio }
        TextField { text: root.member.bio }
        Text { text: "literal" }
        Text { text: root.ownHtml.length > 3 ? "long" : ("short" + "!") }
        Text { text: Loc.tr("Settings", Loc.revision) }
        Button { text: "literal" }
        Rectangle { ToolTip.text: "literal" }
        Dialog { title: "literal" }
        Text {
            id: plainLater
            textFormat: Text.PlainText
            Component.onCompleted: plainLater.text = root.member.name
        }
    }
}
