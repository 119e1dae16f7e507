// The own profile's editor in place of the user list.
import QtQuick
import Morvex.ProfileEditor

ChangeUserProfile {}
