#pragma once

// Captions of the main toolbar's buttons; each is a localized constant with its English default.

#include <QString>

namespace modToolbar {

QString kToolbarSearch();
QString kToolbarSave();
QString kToolbarPrint();
QString kToolbarApply();
QString kToolbarStop();

}  // namespace modToolbar
