import { describe, expect, it } from 'vitest';
import {
  address_to_open,
  classify_address_input,
  display_address,
  display_address_text,
  row_title,
} from '../../src/address/address_input';
import { internal_route_of, is_registered_route } from '../../src/address/internal_address';
import { describe_input, typed_address_cases } from './typed_address_cases';

describe('internal_route_of', () => {
  it.each([
    ['quorvane//history', 'history'],
    ['quorvane:history', 'history'],
    ['quorvane://history', 'history'],
    ['QUORVANE//History', 'history'],
    ['  quorvane//history  ', 'history'],
    ['quorvane//history/extra?x=1#top', 'history'],
    ['quorvane//settings?section=about', 'settings'],
    ['quorvane:///history', ''],
    ['quorvane//', ''],
    ['quorvane//nowhere', 'nowhere'],
    ['quorvanex//history', null],
    ['quorvane.example', null],
    ['quorvane', null],
    ['https://quorvane.example/', null],
    ['', null],
  ])('%j -> %j', (text, route) => {
    expect(internal_route_of(text)).toBe(route);
  });

  it('registers exactly the eight routes, compared exactly', () => {
    expect(['newtab', 'history', 'bookmarks', 'downloads', 'settings', 'account', 'viewsource', 'whatsnew'].every(is_registered_route)).toBe(true);
    expect(['', 'nowhere', 'History', 'newtab '].some(is_registered_route)).toBe(false);
  });
});

describe('classify_address_input and address_to_open', () => {
  it.each([
    ['', { kind: 'empty' }, ''],
    ['   ', { kind: 'empty' }, ''],
    // Without a scheme: shown as https, opened as typed so that the native side can fall back to http.
    ['example.com', { kind: 'external', url: 'https://example.com/', open: 'example.com' }, 'example.com'],
    ['  example.com/path?q=1  ', { kind: 'external', url: 'https://example.com/path?q=1', open: 'example.com/path?q=1' }, 'example.com/path?q=1'],
    ['127.0.0.1:8765/fs.html', { kind: 'external', url: 'https://127.0.0.1:8765/fs.html', open: '127.0.0.1:8765/fs.html' }, '127.0.0.1:8765/fs.html'],
    ['localhost:8765/fs.html', { kind: 'external', url: 'https://localhost:8765/fs.html', open: 'localhost:8765/fs.html' }, 'localhost:8765/fs.html'],
    ['3.14', { kind: 'external', url: 'https://3.0.0.14/', open: '3.14' }, '3.14'],
    ['HTTPS://Example.COM/a b', { kind: 'external', url: 'https://example.com/a%20b', open: 'https://example.com/a%20b' }, 'https://example.com/a%20b'],
    ['http://localhost:8080/x', { kind: 'external', url: 'http://localhost:8080/x', open: 'http://localhost:8080/x' }, 'http://localhost:8080/x'],
    // Another scheme stays that address, never "https://file///...".
    ['file:///usr/share/doc/fs.html', { kind: 'external', url: 'file:///usr/share/doc/fs.html', open: 'file:///usr/share/doc/fs.html' }, 'file:///usr/share/doc/fs.html'],
    ['mailto:a@b.example', { kind: 'external', url: 'mailto:a@b.example', open: 'mailto:a@b.example' }, 'mailto:a@b.example'],
    ['javascript:alert(document.cookie)', { kind: 'search', query: 'javascript:alert(document.cookie)' }, 'javascript:alert(document.cookie)'],
    ['define:word', { kind: 'search', query: 'define:word' }, 'define:word'],
    ['localhost:3000', { kind: 'search', query: 'localhost:3000' }, 'localhost:3000'],
    ['two words.com', { kind: 'search', query: 'two words.com' }, 'two words.com'],
    ['how do magnets work', { kind: 'search', query: 'how do magnets work' }, 'how do magnets work'],
    ['http://exa mple.com', { kind: 'search', query: 'http://exa mple.com' }, 'http://exa mple.com'],
    ['bad%zz.com', { kind: 'search', query: 'bad%zz.com' }, 'bad%zz.com'],
    ['quorvane//Settings', { kind: 'internal', route: 'settings' }, 'quorvane//settings'],
    ['quorvane://history', { kind: 'internal', route: 'history' }, 'quorvane//history'],
    ['quorvane//nowhere', { kind: 'notfound', route: 'nowhere' }, 'quorvane//nowhere'],
    ['quorvane//', { kind: 'notfound', route: '' }, 'quorvane//'],
  ])('%j', (text, input, opened) => {
    expect(classify_address_input(text)).toEqual(input);
    expect(address_to_open(text)).toBe(opened);
  });
});

describe('classify_address_input over the table shared with the native parser', () => {
  it.each(typed_address_cases().map((entry) => [entry.text, entry.expect]))('%j -> %s', (text, expected) => {
    expect(describe_input(classify_address_input(text))).toBe(expected);
  });
});

describe('display_address', () => {
  it.each([
    ['quorvane://newtab', { mode: 'internal', label: 'quorvane//', host: 'newtab', rest: '', secure: true }, 'quorvane//newtab'],
    ['quorvane//nowhere', { mode: 'internal', label: 'quorvane//', host: 'nowhere', rest: '', secure: true }, 'quorvane//nowhere'],
    ['', { mode: 'empty', label: '', host: '', rest: '', secure: true }, ''],
    ['not an address', { mode: 'search', label: 'Search', host: '', rest: '', secure: true }, 'Search '],
    ['https://www.example.com/', { mode: 'url', label: '', host: 'example.com', rest: '', secure: true }, 'example.com'],
    ['https://WWW.example.com/a', { mode: 'url', label: '', host: 'example.com', rest: '/a', secure: true }, 'example.com/a'],
    ['http://example.com:8080/a/b?c=d#e', { mode: 'url', label: '', host: 'example.com:8080', rest: '/a/b?c=d#e', secure: false }, 'example.com:8080/a/b?c=d#e'],
    ['https://www2.example.com/', { mode: 'url', label: '', host: 'www2.example.com', rest: '', secure: true }, 'www2.example.com'],
    ['https://www.google.com/search?q=red+pandas&hl=en', { mode: 'search', label: 'Search', host: 'red pandas', rest: '', secure: true }, 'Search red pandas'],
    ['https://google.co.uk/search', { mode: 'search', label: 'Search', host: '', rest: '', secure: true }, 'Search '],
    ['https://news.GOOGLE.de/search?q=x', { mode: 'search', label: 'Search', host: 'x', rest: '', secure: true }, 'Search x'],
    ['https://www.google.com/searches?q=x', { mode: 'url', label: '', host: 'google.com', rest: '/searches?q=x', secure: true }, 'google.com/searches?q=x'],
    ['https://notgoogle.example/search?q=x', { mode: 'url', label: '', host: 'notgoogle.example', rest: '/search?q=x', secure: true }, 'notgoogle.example/search?q=x'],
    ['https://duckduckgo.com/?q=x', { mode: 'url', label: '', host: 'duckduckgo.com', rest: '/?q=x', secure: true }, 'duckduckgo.com/?q=x'],
  ])('%j', (address, shown, text) => {
    expect(display_address(address)).toEqual(shown);
    expect(display_address_text(address)).toBe(text);
  });
});

describe('row_title', () => {
  it.each([
    ['  Example Domain ', 'https://example.com/', 'Example Domain'],
    ['', 'https://www.example.com/a', 'example.com/a'],
    ['   ', 'quorvane://history', 'quorvane//history'],
    ['https://example.com/', 'https://example.com/', 'example.com'],
  ])('(%j, %j) -> %j', (title, address, shown) => {
    expect(row_title(title, address)).toBe(shown);
  });
});
