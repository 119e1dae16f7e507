/*
 * Gives views access to the name rules and to the cached entry data through static calls that keep
 * no state of their own. The rule calls forward to RoomEntryNameValidator, and the cache calls
 * read GeneralInfo at the moment of the call.
 */
#include "entry_name_rules.h"

#include "entry_data_cache.h"
#include "room_entry_name_validator.h"

#include "core/general_info/general_info.h"

QString EntryNameRules::sanitizeInput(const QString& text) { return RoomEntryNameValidator::sanitizeInput(text); }
QString EntryNameRules::normalizeForSubmission(const QString& text) { return RoomEntryNameValidator::normalizeForSubmission(text); }
bool EntryNameRules::hasOnlyAllowedCharacters(const QString& text) { return RoomEntryNameValidator::hasOnlyAllowedCharacters(text); }
bool EntryNameRules::isWithinValidLength(const QString& text) { return RoomEntryNameValidator::isWithinValidLength(text); }
bool EntryNameRules::isMasterName(const QString& text) { return RoomEntryNameValidator::isMasterName(text); }

// An unset value and a stored empty one look the same to the view.
QString EntryDataCache::userName() { return GeneralInfo::cachedUserName.value_or(QString()); }
QString EntryDataCache::roomPassword() { return GeneralInfo::cachedRoomPassword.value_or(QString()); }
QString EntryDataCache::filePassword() { return GeneralInfo::cachedUserPassword.value_or(QString()); }
