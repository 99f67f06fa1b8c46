#pragma once

#include <QDialog>

class QLineEdit;

namespace vek {

// "Image file name": the base name and type of the estimated images.
class TGetImageFileNameF : public QDialog {
    Q_OBJECT

public:
    explicit TGetImageFileNameF(QWidget* parent = nullptr);
    QLineEdit* FileNameEdit() const { return FEdit; }

private:
    QLineEdit* FEdit;
};

} // namespace vek
