import QtQuick
import QtQuick.Layouts
import Morvex.Setting

// Safety and moderation: blocked users, the terms of use and the support team.
SettingSection {
    id: safety

    required property SettingPageModel model
    signal manageBlocked()

    objectName: "safetySection"
    title: "الأمان وإرشادات المجتمع / Safety & EULA"
    subtitle: "إدارة المحظورين، الشروط، والتواصل للإبلاغ عن التجاوزات."
    icon: "qrc:/qt/qml/Morvex/Setting/icons/shield.svg"

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        SvgIconBox { source: "qrc:/qt/qml/Morvex/Setting/icons/block.svg"; accent: safety.accent }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: "المستخدمين المحظورين / Blocked Users"
                font.pixelSize: 14
                font.bold: true
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
            }
            Text {
                objectName: "blockedSubtitle"
                Layout.fillWidth: true
                text: safety.model.blockedSubtitle
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: "#6b6b6b"
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
            }
        }
        PageButton {
            objectName: "manageBlockedButton"
            text: "إدارة / Manage"
            fill: safety.accent
            ink: safety.model.accentInk
            onClicked: safety.manageBlocked()
        }
    }

    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: "#e3e5e8" }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        SvgIconBox { source: "qrc:/qt/qml/Morvex/Setting/icons/description.svg"; accent: safety.accent }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: "شروط الاستخدام واتفاقية EULA"
                font.pixelSize: 14
                font.bold: true
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
            }
            Text {
                Layout.fillWidth: true
                text: "سياسة السلامة وعدم التسامح مع المحتوى المسيء"
                font.pixelSize: 12
                color: "#6b6b6b"
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
            }
        }
        PageButton {
            objectName: "viewTermsButton"
            text: "عرض / View"
            fill: safety.accent
            ink: safety.model.accentInk
            onClicked: safety.model.openTerms()
        }
    }

    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: "#e3e5e8" }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: support.implicitHeight + 24
        radius: 12
        color: Qt.rgba(safety.accent.r, safety.accent.g, safety.accent.b, 0.08)
        border.width: 1
        border.color: Qt.rgba(safety.accent.r, safety.accent.g, safety.accent.b, 0.3)

        ColumnLayout {
            id: support
            anchors.fill: parent
            anchors.margins: 12
            spacing: 10
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                SvgIconBox { source: "qrc:/qt/qml/Morvex/Setting/icons/support.svg"; accent: safety.accent }
                Text {
                    Layout.fillWidth: true
                    text: "الدعم والإبلاغ عن الأنشطة المخالفة"
                    font.pixelSize: 14
                    font.bold: true
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                }
            }
            Text {
                objectName: "supportNotice"
                Layout.fillWidth: true
                text: safety.model.supportNotice
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: "#3d3d3d"
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                lineHeight: 1.2
                TapHandler { onTapped: safety.model.writeSupportEmail() }
            }
            PageButton {
                objectName: "supportButton"
                Layout.alignment: Qt.AlignLeft
                text: "تواصل مع فريق الدعم"
                glyph: "qrc:/qt/qml/Morvex/Setting/icons/chat.svg"
                fill: safety.accent
                ink: safety.model.accentInk
                onClicked: safety.model.contactSupport()
            }
        }
    }
}
