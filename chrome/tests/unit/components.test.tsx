import { fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { Alert } from '../../src/components/Alert';
import { Button } from '../../src/components/Button';
import { Divider } from '../../src/components/Divider';
import { SelectField } from '../../src/components/SelectField';
import { SidePanelToggle } from '../../src/components/SidePanelToggle';
import { Surface } from '../../src/components/Surface';
import { Switch } from '../../src/components/Switch';
import { TextField } from '../../src/components/TextField';

describe('design-system components', () => {
  it.each([
    [{ label: 'Search history' }, 'zv-input-search-history'],
    [{ label: 'Search history', id: 'own' }, 'own'],
    [{}, null],
  ])('TextField %j gives its input the id %j', (props, id) => {
    const { container } = render(<TextField {...props} />);
    expect(container.querySelector('input')!.getAttribute('id')).toBe(id);
    expect(container.firstElementChild!.className).toBe('zv-field');
  });

  it('SelectField never derives an id from its label', () => {
    const { container } = render(<SelectField label="Search engine" className="ip-input"><option>A</option></SelectField>);
    expect(container.querySelector('select')!.hasAttribute('id')).toBe(false);
    expect(container.querySelector('select')!.className).toBe('zv-input zv-select');
    expect(container.firstElementChild!.className).toBe('zv-field ip-input');
  });

  it.each([
    ['success', '✓'],
    ['warning', '!'],
    ['info', 'i'],
    ['anything', 'i'],
  ])('Alert "%s" shows the mark %j', (variant, mark) => {
    const { container } = render(<Alert variant={variant} title="T">Body</Alert>);
    expect(container.querySelector('.zv-alert-mark')!.textContent).toBe(mark);
    expect(container.firstElementChild!.className).toBe(`zv-alert zv-alert-${variant}`);
  });

  it('Button is a link whenever href is given, even empty, and a button without a type otherwise', () => {
    const { container } = render(<><Button href="">Link</Button><Button variant="quiet" className="x">Plain</Button></>);
    const [link, plain] = [...container.children];
    expect(link!.tagName).toBe('A');
    expect(link!.className).toBe('zv-button zv-button-solid');
    expect(plain!.tagName).toBe('BUTTON');
    expect(plain!.hasAttribute('type')).toBe(false);
    expect(plain!.className).toBe('zv-button zv-button-quiet x');
  });

  it('Divider and Surface draw their plain markup', () => {
    const { container } = render(<><Divider /><Divider label="or" /><Surface as="section">S</Surface></>);
    expect(container.innerHTML).toBe('<div class="zv-divider"></div><div class="zv-divider"><span>or</span></div><section class="zv-surface">S</section>');
  });

  it('a Switch given checked follows its owner; one given defaultChecked keeps its own state', () => {
    const on_change = vi.fn();
    const { container } = render(<><Switch checked={false} onChange={on_change} label="Controlled" /><Switch defaultChecked={false} label="Own" disabled /></>);
    const [controlled, own] = [...container.querySelectorAll('input')] as HTMLInputElement[];
    fireEvent.click(controlled!);
    expect(on_change).toHaveBeenCalledTimes(1);
    expect(controlled!.checked).toBe(false);
    expect(own!.disabled).toBe(true);
    expect(container.querySelectorAll('.zv-switch')[1]!.className).toBe('zv-switch is-disabled');
  });
});

function Toggle({ on_escape_seen }: { on_escape_seen: () => void }) {
  const [open, set_open] = useState(true);
  return (
    <div onKeyDown={(event) => event.key === 'Escape' && on_escape_seen()}>
      <SidePanelToggle open={open} onToggle={() => set_open((value) => !value)} />
      <input aria-label="Elsewhere" />
    </div>
  );
}

describe('SidePanelToggle', () => {
  it('takes the first Escape while open: closes, focuses itself, and nothing else sees it', () => {
    const seen = vi.fn();
    render(<Toggle on_escape_seen={seen} />);
    const toggle = screen.getByRole('button', { name: 'Side panel' });
    expect(toggle.getAttribute('aria-expanded')).toBe('true');
    expect(toggle.className).toBe('icon-button is-open');
    screen.getByRole('textbox', { name: 'Elsewhere' }).focus();
    fireEvent.keyDown(screen.getByRole('textbox', { name: 'Elsewhere' }), { key: 'Escape' });
    expect(toggle.getAttribute('aria-expanded')).toBe('false');
    expect(document.activeElement).toBe(toggle);
    expect(seen).not.toHaveBeenCalled();
    fireEvent.keyDown(toggle, { key: 'Escape' });
    expect(seen).toHaveBeenCalledTimes(1);
  });
});
