/*
 * Builds the input fields of a plan and turns what is entered into a PaymentPlan. Each installment
 * is spread over two lists with the same index: m_rows holds its widgets, where the amount is
 * edited, and m_installments its due date and the amount last taken over, so the lists must have
 * the same length between events. The count field resizes them through countChanged and
 * rebuildRows, applyLastInstallmentRule then derives the last amount, and redraw brings labels,
 * notes and visibility in line with the state.
 */
#include "PlanForm.h"

#include "PlanTexts.h"
#include "cloud/Clock.h"
#include "core/l10n/LocaleProvider.h"
#include "features/payments/PaymentRules.h"
#include "ui/AmountField.h"
#include "ui/Card.h"
#include "ui/DatePicker.h"
#include "ui/Icons.h"
#include "ui/LayoutAlignment.h"
#include "ui/TextBinder.h"
#include "ui/Theme.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvella::features::payments::plans {

namespace {

const QDate firstDueDay(2020, 1, 1);
const QDate lastDueDay(2040, 1, 1);
const QStringList currencies{QStringLiteral("USD"), QStringLiteral("IQD")};

QLabel *captionLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    ui::alignWithLayout(label);
    return label;
}

QLabel *noteLabel(QWidget *parent, const char *objectName, const char *role)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setWordWrap(true);
    ui::Theme::setTextRole(label, role);
    ui::alignWithLayout(label);
    return label;
}

} // namespace

PlanForm::PlanForm(ui::TextBinder &texts, std::shared_ptr<cloud::Clock> clock, QWidget *parent)
    : QWidget(parent), m_texts(texts), m_clock(std::move(clock))
{
    setObjectName(QStringLiteral("planForm"));

    auto *details = new ui::Card(this);
    details->setObjectName(QStringLiteral("planDetailsCard"));
    m_detailsHeading = noteLabel(details, "planDetailsHeading", "heading");
    m_name = new QLineEdit(details);
    m_name->setObjectName(QStringLiteral("planNameField"));
    m_nameError = noteLabel(details, "planNameError", "error");
    m_total = new ui::AmountField(details);
    m_total->setObjectName(QStringLiteral("totalAmountField"));
    m_totalError = noteLabel(details, "totalAmountError", "error");
    m_currency = new QComboBox(details);
    m_currency->setObjectName(QStringLiteral("currencyBox"));
    m_currency->addItems(currencies);

    auto *nameLabel = captionLabel(details);
    m_texts.bind(nameLabel, texts::planName);
    auto *totalLabel = captionLabel(details);
    m_texts.bind(totalLabel, texts::totalAmount);
    auto *currencyLabel = captionLabel(details);
    m_texts.bind(currencyLabel, texts::currency);

    // Total two thirds, currency one third.
    auto *money = new QGridLayout;
    money->setContentsMargins(0, 0, 0, 0);
    money->addWidget(totalLabel, 0, 0);
    money->addWidget(m_total, 1, 0);
    money->addWidget(m_totalError, 2, 0);
    money->addWidget(currencyLabel, 0, 1);
    money->addWidget(m_currency, 1, 1);
    money->setColumnStretch(0, 2);
    money->setColumnStretch(1, 1);
    details->body()->addWidget(m_detailsHeading);
    details->body()->addWidget(nameLabel);
    details->body()->addWidget(m_name);
    details->body()->addWidget(m_nameError);
    details->body()->addLayout(money);

    auto *installments = new ui::Card(this);
    installments->setObjectName(QStringLiteral("installmentsCard"));
    auto *installmentsHeading = noteLabel(installments, "installmentsHeading", "heading");
    m_texts.bind(installmentsHeading, texts::installments);
    auto *countLabel = captionLabel(installments);
    m_texts.bind(countLabel, texts::installmentCount);
    m_count = new QLineEdit(installments);
    m_count->setObjectName(QStringLiteral("installmentCountField"));
    m_count->setFixedWidth(150);
    // A hint for on-screen keyboards, not a filter: letters and signs can still be typed, and
    // countChanged has to cope with them.
    m_count->setInputMethodHints(Qt::ImhDigitsOnly);
    m_countNote = noteLabel(installments, "installmentCountNote", "error");
    m_noRows = noteLabel(installments, "noInstallmentsText", "muted");
    m_texts.bind(m_noRows, texts::enterCount);
    m_rowsBox = new QWidget(installments);
    m_rowsBox->setObjectName(QStringLiteral("installmentRows"));
    m_rowsLayout = new QVBoxLayout(m_rowsBox);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_overdueNote = noteLabel(installments, "overdueNote", "muted");
    m_texts.bind(m_overdueNote, texts::overdueFromDueDay);
    m_sameDay = noteLabel(installments, "sameDayWarning", "warning");
    auto *countRow = new QHBoxLayout;
    countRow->addWidget(m_count);
    countRow->addStretch();
    installments->body()->addWidget(installmentsHeading);
    installments->body()->addWidget(countLabel);
    installments->body()->addLayout(countRow);
    installments->body()->addWidget(m_countNote);
    installments->body()->addWidget(m_noRows);
    installments->body()->addWidget(m_rowsBox);
    installments->body()->addWidget(m_sameDay);
    installments->body()->addWidget(m_overdueNote);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(details);
    layout->addWidget(installments);

    // Signals are connected after the widgets exist, because redraw and the rule reach nearly all
    // of them. Typing takes the note away at once; validate puts it back if the field is empty.
    connect(m_name, &QLineEdit::textChanged, this, [this] {
        m_nameMissing = false;
        redraw();
    });
    connect(m_total, &QLineEdit::textChanged, this, [this] {
        m_totalMissing = false;
        applyLastInstallmentRule();
        redraw();
    });
    // textEdited, unlike textChanged, is not sent for setText. Otherwise load, on filling the
    // count field, would run countChanged while m_rows still belongs to the previous plan, and the
    // old amounts would be written into the new installments.
    connect(m_count, &QLineEdit::textEdited, this, &PlanForm::countChanged);
    m_texts.onChange([this] {
        m_count->setPlaceholderText(
            m_texts.text(texts::installmentCountHint)
                .arg(m_texts.locale().localizations().formattingLocale().toString(3)));
        redraw();
    });
}

// Takes a function, not a string, so that redraw can ask for the title in the current language; an
// empty function gives the default heading.
void PlanForm::setDetailsTitle(std::function<QString()> title)
{
    m_detailsTitle = std::move(title);
    redraw();
}

void PlanForm::load(const PaymentPlan &plan)
{
    m_name->setText(plan.planName);
    m_total->setText(ui::amountFormat(plan.totalAmount));
    if (m_currency->findText(plan.currency) < 0)
        m_currency->addItem(plan.currency); // kept as stored, though the form offers only two
    m_currency->setCurrentText(plan.currency);
    // Set before rebuildRows, which makes one row per entry. Setting the total above may have run
    // the rule on the old rows, but those are about to be discarded.
    m_installments = plan.installments;
    m_count->setText(m_installments.isEmpty() ? QString() : QString::number(m_installments.size()));
    rebuildRows();
    m_nameMissing = false;
    m_totalMissing = false;
    redraw();
}

bool PlanForm::validate()
{
    // Blanks count as content: the name is stored as typed.
    m_nameMissing = m_name->text().isEmpty();
    m_totalMissing = m_total->text().isEmpty();
    redraw();
    return !m_nameMissing && !m_totalMissing;
}

// Amounts are read from the fields, since m_installments may hold older ones, and due dates from
// m_installments, since the row has just a button that displays the day.
PaymentPlan PlanForm::plan() const
{
    PaymentPlan plan;
    plan.planName = m_name->text();
    plan.totalAmount = m_total->amountValue();
    plan.currency = m_currency->currentText();
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        plan.installments.append({m_rows.at(i).amount->amountValue(), m_installments.at(i).dueDate});
    return plan;
}

// Turns the typed count into rows. Empty text or letters count as 0 and remove all rows; "-" and
// "-2" are negative and leave the rows alone; "61" leaves them alone too and shows the note, as
// maxInstallments is 60.
void PlanForm::countChanged(const QString &text)
{
    // A lone "-" is a negative number being typed: like one, it changes nothing.
    const QString trimmed = text.trimmed();
    bool ok = false;
    const qlonglong typed = trimmed.toLongLong(&ok);
    const qlonglong count = ok ? typed : (trimmed.startsWith(QLatin1Char('-')) ? -1 : 0);
    // Set before the early return, so that a negative count after a too large one also hides the
    // note.
    m_countTooLarge = count > maxInstallments;
    if (count < 0 || m_countTooLarge) {
        redraw();
        return;
    }
    // Kept rows keep what was typed into them, not only what was loaded: a changed count must
    // not silently undo amounts the user entered.
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_installments[i].amount = m_rows.at(i).amount->amountValue();
    // The user's day, not the UTC one: east of UTC they differ in the first hours after midnight.
    const QDateTime now = m_clock->nowDateTime().toLocalTime();
    // Rows are kept from the front. With a total of 900 and three rows of 300, a count of 4 keeps
    // all three and adds a row of 0 due now, which the rule leaves at 900 - 900 = 0. A count of 2
    // drops the third row, and the second becomes the computed one: 900 - 300 = 600.
    QList<Installment> resized;
    for (qlonglong i = 0; i < count; ++i)
        resized.append(i < m_installments.size() ? m_installments.at(i) : Installment{0, now});
    m_installments = std::move(resized);
    rebuildRows();
    applyLastInstallmentRule();
    redraw();
}

// Replaces all row widgets by new ones made from m_installments. Amounts typed since the last
// count change are lost unless the caller copied them there first, as countChanged does.
void PlanForm::rebuildRows()
{
    // Deleting the box takes the amount, label and button inside with it. deleteLater waits for
    // the event loop, so the box is also hidden at once; otherwise old and new rows could show
    // together.
    for (const Row &row : std::as_const(m_rows)) {
        row.amount->parentWidget()->deleteLater();
        row.amount->parentWidget()->hide();
    }
    m_rows.clear();
    for (qsizetype i = 0; i < m_installments.size(); ++i) {
        auto *box = new QWidget(m_rowsBox);
        box->setObjectName(QStringLiteral("installmentRow_%1").arg(i + 1));
        auto *label = captionLabel(box);
        auto *amount = new ui::AmountField(box);
        amount->setObjectName(QStringLiteral("installmentAmount_%1").arg(i + 1));
        amount->setText(ui::amountFormat(m_installments.at(i).amount));
        auto *dueLabel = captionLabel(box);
        m_texts.bind(dueLabel, texts::dueDate);
        auto *due = new QPushButton(box);
        due->setObjectName(QStringLiteral("dueDate_%1").arg(i + 1));
        due->setIcon(ui::Icons::icon(ui::IconName::Calendar));
        due->setProperty("variant", QStringLiteral("outlined"));
        auto *grid = new QGridLayout(box);
        grid->setContentsMargins(0, 4, 0, 4);
        grid->addWidget(label, 0, 0);
        grid->addWidget(amount, 1, 0);
        grid->addWidget(dueLabel, 0, 1);
        grid->addWidget(due, 1, 1);
        grid->setColumnStretch(0, 3);
        grid->setColumnStretch(1, 2);
        m_rowsLayout->addWidget(box);
        // Connected after the field is filled: an earlier signal would apply the rule to a
        // half-built m_rows and treat a middle row as the last.
        connect(amount, &QLineEdit::textChanged, this, &PlanForm::applyLastInstallmentRule);
        connect(due, &QPushButton::clicked, this, [this, i] { pickDueDate(static_cast<int>(i)); });
        m_rows.append({amount, label, due});
    }
}

// Sets the last amount to the total minus the others. A single row is typed freely, and without a
// positive total nothing is overwritten. With a total of 1000 and rows of 300 and 300 the third
// becomes 400; if the others add up to 1100, the remainder of -100 is raised to 0.
void PlanForm::applyLastInstallmentRule()
{
    if (m_rows.size() < 2)
        return;
    const double total = m_total->amountValue();
    if (total <= 0)
        return;
    // Exact thousandths: doubles could leave a remainder of 399.99999 where 400 is meant.
    Thousandths others = 0;
    for (qsizetype i = 0; i + 1 < m_rows.size(); ++i)
        others += toThousandths(m_rows.at(i).amount->amountValue());
    Thousandths remainder = toThousandths(total) - others;
    if (remainder < 0)
        remainder = 0;
    const QString text = ui::amountFormat(fromThousandths(remainder));
    ui::AmountField *last = m_rows.constLast().amount;
    // setText sends textChanged, which calls this method again. The second pass gets the same
    // text, as the last row is not part of the sum, and this comparison ends it.
    if (last->text() != text)
        last->setText(text);
}

void PlanForm::pickDueDate(int row)
{
    if (row < 0 || row >= m_installments.size())
        return;
    // The form can be destroyed or get fewer rows while the picker is open, so the pointer and the
    // index are checked again afterwards, the pointer first because the index check reads a
    // member.
    const QPointer<PlanForm> self(this);
    const std::optional<QDate> picked =
        ui::DatePicker::pick(this, m_installments.at(row).dueDate.toLocalTime().date(), firstDueDay,
                             lastDueDay, m_texts.locale().localizations().formattingLocale());
    if (!self || !picked || row >= m_installments.size())
        return;
    // Local midnight, so toLocalTime gives the picked day back in redraw. Amounts do not depend on
    // dates, so the rule need not run.
    m_installments[row].dueDate = QDateTime(*picked, QTime(0, 0));
    redraw();
}

// Derives texts and visibility from the state and changes no amount, so signal handlers can call
// it without starting the rule.
void PlanForm::redraw()
{
    const QLocale locale = m_texts.locale().localizations().formattingLocale();
    m_detailsHeading->setText(m_detailsTitle ? m_detailsTitle() : m_texts.text(texts::planDetails));
    m_nameError->setText(m_texts.text(texts::enterPlanName));
    m_nameError->setVisible(m_nameMissing);
    m_totalError->setText(m_texts.text(texts::enterTotal));
    m_totalError->setVisible(m_totalMissing);
    m_countNote->setText(m_texts.text(texts::tooManyInstallments).arg(locale.toString(maxInstallments)));
    m_countNote->setVisible(m_countTooLarge);
    m_noRows->setVisible(m_rows.isEmpty());
    m_rowsBox->setVisible(!m_rows.isEmpty());
    m_overdueNote->setVisible(!m_rows.isEmpty());
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows.at(i);
        row.label->setText(m_texts.text(texts::installmentAmount).arg(locale.toString(i + 1)));
        // The stored time is turned into local time before the day is taken: 21:00 UTC on 9 March
        // is already 10 March at UTC+3.
        row.dueDate->setText(
            locale.toString(m_installments.at(i).dueDate.toLocalTime().date(), QStringLiteral("yyyy-MM-dd")));
        // The last amount is what the others leave of the total.
        row.amount->setReadOnly(m_rows.size() >= 2 && i == m_rows.size() - 1);
    }
    const QList<int> sharing = installmentsSharingADay(m_installments);
    QStringList numbers;
    for (const int number : sharing)
        numbers.append(locale.toString(number));
    // Kurdish formats as en_US, whose list would say "and": Kurdish lists take the Arabic comma.
    const QString list = m_texts.locale().localizations().language() == core::AppLanguage::Kurdish
                             ? numbers.join(QStringLiteral("، "))
                             : locale.createSeparatedList(numbers);
    m_sameDay->setText(m_texts.text(texts::sameDayWarning).arg(m_texts.isolate(list)));
    m_sameDay->setVisible(!sharing.isEmpty());
}

} // namespace orvella::features::payments::plans
