#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QLineEdit;

namespace vek {

// "Image adjustments": the shift (DeltaX, DeltaY) and the magnification
// (SizeFactor) of the unwarped images. It shows the values it is given and
// hands the typed texts to `accept`, which takes them over field by field
// and returns the conversion error of a field that is not a number; the
// dialog then stays open.
class TDeltaF : public QDialog {
    Q_OBJECT

public:
    using TAccept = std::function<std::optional<std::string>(
        const std::string& x, const std::string& y, const std::string& size)>;
    using TShowError = std::function<void(const std::string&)>;

    TDeltaF(int deltaX, int deltaY, const std::string& sizeFactor, TAccept accept, TShowError showError,
        QWidget* parent = nullptr);

    QLineEdit* Xedit() const { return FX; }
    QLineEdit* Yedit() const { return FY; }
    QLineEdit* SizeEdit() const { return FSize; }

public slots:
    void accept() override;

private:
    QLineEdit* FX;
    QLineEdit* FY;
    QLineEdit* FSize;
    TAccept FAccept;
    TShowError FShowError;
};

} // namespace vek
